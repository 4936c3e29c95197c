/*
 * Checks that ClippingRectangleNode wraps the drawing of its children in a scissor push and pop,
 * with its rectangle turned into world coordinates. Small node trees are visited with a renderer
 * that records calls and draws nothing, and the tests compare the order of events and the
 * rectangles pushed.
 */
#include "engine/nodes/ClippingRectangleNode.h"
#include "engine/scene/Scene.h"
#include "engine/render/NullRenderer.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Writes down scissor pushes, pops and draws in order.
struct EventRecorder : NullRenderer {
    std::vector<std::string> events;
    // Filled by pushes only, so index n is the nth push and doesn't match an index in events.
    std::vector<Rect> scissors;
    // Writes one entry per call, however many quads are passed.
    void drawQuads(const DrawState&, const Quad*, size_t) override { events.emplace_back("draw"); }
    void pushScissor(const Rect& rect, float) override
    {
        events.emplace_back("push");
        scissors.push_back(rect);
    }
    void popScissor(float) override { events.emplace_back("pop"); }
};

// A node that draws one quad.
struct Dot : Node {
    void draw(Renderer& renderer, const AffineTransform&) override
    {
        Quad q;
        renderer.drawQuads(DrawState(), &q, 1);
    }
};

using ClippingTest = sw_test::HeadlessTest;

} // namespace

TEST_F(ClippingTest, ChildrenAreDrawnInsideTheWorldRectangle)
{
    auto parent = Node::create();
    parent->setPosition(100, 50);
    // Scale and both offsets are set so that leaving out any step, or applying them in the wrong
    // order, gives a different rectangle.
    parent->setScale(2);
    auto clip = ClippingRectangleNode::create(Rect(10, 10, 30, 20));
    clip->setPosition(5, 0);
    parent->addChild(clip.get());
    // The pointer made here is gone after this line, so the dot lives on only through its parent.
    clip->addChild(make_intrusive<Dot>().get());
    clip->addChild(make_intrusive<Dot>().get());

    EventRecorder recorder;
    parent->visit(recorder, AffineTransform::identity(), false);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"push", "draw", "draw", "pop"}));
    ASSERT_EQ(recorder.scissors.size(), 1u);
    // (5 + 10, 10) in the parent, doubled, then moved by (100, 50).
    EXPECT_EQ(recorder.scissors[0], Rect(130, 70, 60, 40));
}

TEST_F(ClippingTest, DisabledOrHiddenClippingPushesNothing)
{
    auto clip = ClippingRectangleNode::create(Rect(0, 0, 10, 10));
    clip->addChild(make_intrusive<Dot>().get());

    clip->setClippingEnabled(false);
    EventRecorder open;
    clip->visit(open, AffineTransform::identity(), false);
    // Switching clipping off removes the push and pop but still draws the child; hiding the node,
    // below, drops the child as well.
    EXPECT_EQ(open.events, (std::vector<std::string>{"draw"}));

    clip->setClippingEnabled(true);
    clip->setVisible(false);
    EventRecorder hidden;
    clip->visit(hidden, AffineTransform::identity(), false);
    EXPECT_TRUE(hidden.events.empty());
}

TEST_F(ClippingTest, NestedRegionsPopInReverseOrder)
{
    auto outer = ClippingRectangleNode::create(Rect(0, 0, 100, 100));
    auto inner = ClippingRectangleNode::create(Rect(10, 10, 20, 20));
    outer->addChild(inner.get());
    inner->addChild(make_intrusive<Dot>().get());
    EventRecorder recorder;
    outer->visit(recorder, AffineTransform::identity(), false);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"push", "push", "draw", "pop", "pop"}));
    // The inner rectangle lies wholly inside the outer one, so it comes out the same whether or
    // not the two are intersected.
    EXPECT_EQ(recorder.scissors[1], Rect(10, 10, 20, 20));
}
