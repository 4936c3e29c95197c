// The clipping layer: where children go, the order and clipping of drawing
// (including a clipping layer inside another), and the hit test it uses.
#include "engine/render/NullRenderer.h"
#include "engine/scene/Scene.h"
#include "framework/Scissor.h"
#include "framework/checkPointInNode.h"
#include "tests/support/Headless.h"

#include <optional>
#include <string>
#include <vector>

namespace {
using namespace engine;

// Submits one quad over its content box; its name says who drew.
class Box : public Node {
public:
    // The origin of the rectangle becomes the position in the parent's space and its size the
    // content size. The caller owns the returned box until a parent takes it as well.
    static IntrusivePtr<Box> make(std::string name, Rect rect)
    {
        auto box = make_intrusive<Box>();
        box->setName(name);
        box->setPosition(rect.origin);
        box->setContentSize(rect.size);
        return box;
    }
    // Runs each corner of the content box through the world transform, so the quad stays right
    // under scaling or rotation.
    void draw(Renderer& renderer, const AffineTransform& world) override
    {
        Quad q;
        Size s = getContentSize();
        q.bl.pos = world.apply(Vec2(0, 0));
        q.br.pos = world.apply(Vec2(s.width, 0));
        q.tl.pos = world.apply(Vec2(0, s.height));
        q.tr.pos = world.apply(Vec2(s.width, s.height));
        // Must be set before the submit below, because the recording renderer reads it during that
        // call.
        drawnBy = getName();
        renderer.drawQuads(DrawState{}, &q, 1);
    }
    // The renderer interface passes no node, so the name travels through this shared variable. It
    // is only meaningful inside drawQuads(). A node of another type that draws without setting it
    // would be recorded under the name of the last box.
    static inline std::string drawnBy;
};

// Records what was drawn and under which scissor box.
class RecordingRenderer : public NullRenderer {
public:
    // An empty scissor means that no box was active when the quad arrived.
    struct Draw {
        std::string who;
        std::optional<Rect> scissor;
    };
    // Pairs the name left by Box::draw() with the innermost active box, which is the top of the
    // stack.
    void drawQuads(const DrawState& state, const Quad* quads, size_t count) override
    {
        NullRenderer::drawQuads(state, quads, count);
        draws.push_back({Box::drawnBy, boxes.empty() ? std::nullopt : std::optional<Rect>(boxes.back())});
    }
    // Boxes are stored exactly as given and never intersected here, so a nested clipping layer has
    // to pass a box that is already cut down to the outer one.
    void pushScissor(const Rect& rect, float) override
    {
        pushed.push_back(rect);
        boxes.push_back(rect);
    }
    void popScissor(float) override
    {
        // A fatal assertion returns from this function, so pop_back() never runs on an empty
        // vector.
        ASSERT_FALSE(boxes.empty()) << "pop without push";
        boxes.pop_back();
    }
    std::vector<Draw> draws;
    // Every box pushed during the drawing, kept after its pop, unlike the stack below.
    std::vector<Rect> pushed;
    // The boxes active right now, outermost first; empty again once pushes and pops balance.
    std::vector<Rect> boxes;
};

using ClipLayer = Scissor<Layer>;

// Builds a clipping layer whose rectangle is given in the layer's own space, not in the parent's
// or the world's.
IntrusivePtr<ClipLayer> makeClip(Vec2 position, Rect scissor, bool enabled = true)
{
    auto layer = engine::create<ClipLayer>();
    layer->setPosition(position);
    layer->setScissorRect(scissor);
    layer->setScissorEnabled(enabled);
    // The container gets the size of the rectangle but not its origin.
    layer->getScissorContainer()->setContentSize(scissor.size);
    return layer;
}

class ScissorTest : public sw_test::HeadlessTest {
protected:
    void draw(Node* root)
    {
        // Starts from an empty recording, so a test can draw several times and each check sees the
        // last pass only.
        recorder = RecordingRenderer();
        root->visit(recorder, AffineTransform::identity(), true);
    }
    std::vector<std::string> drawOrder() const
    {
        std::vector<std::string> who;
        for (const auto& d : recorder.draws)
            who.push_back(d.who);
        return who;
    }
    RecordingRenderer recorder;
};

TEST_F(ScissorTest, ChildrenGoIntoTheContainerUnlessAddedOutside)
{
    auto layer = makeClip(Vec2(), Rect(0, 0, 100, 100));
    auto inside = Box::make("inside", Rect(0, 0, 10, 10));
    auto named = Box::make("", Rect(0, 0, 10, 10));
    auto outside = Box::make("outside", Rect(0, 0, 10, 10));
    layer->addChild(inside.get());
    layer->addChild(named.get(), 3, "named");
    layer->addChildNotScissor(outside.get(), 1);

    EXPECT_EQ(inside->getParent(), layer->getScissorContainer());
    EXPECT_EQ(named->getParent(), layer->getScissorContainer());
    EXPECT_EQ(named->getLocalZOrder(), 3);
    EXPECT_EQ(outside->getParent(), layer.get());
    // The overloads that take a tag or a name must also bypass the container.
    auto tagged = Box::make("", Rect(0, 0, 10, 10));
    auto titled = Box::make("", Rect(0, 0, 10, 10));
    layer->addChildNotScissor(tagged.get(), 2, 7);
    layer->addChildNotScissor(titled.get(), 2, "titled");
    EXPECT_EQ(tagged->getParent(), layer.get());
    EXPECT_EQ(tagged->getTag(), 7);
    EXPECT_EQ(titled->getParent(), layer.get());
    EXPECT_EQ(titled->getName(), "titled");
    // Only "inside" and the named box are counted. The container and the three children added
    // outside it are not.
    EXPECT_EQ(layer->getChildrenCount(), 2u); // the container's

    // From here on a plain addChild() puts children into the layer itself instead of the
    // container.
    layer->setAddToContainer(false);
    auto direct = Box::make("direct", Rect(0, 0, 10, 10));
    layer->addChild(direct.get());
    EXPECT_EQ(direct->getParent(), layer.get());

    // Removing works for both kinds; removing everything keeps the container.
    layer->removeChild(inside.get());
    EXPECT_EQ(inside->getParent(), nullptr);
    // Clears the container and the layer's own children, yet the container must stay attached,
    // since later addChild() calls may depend on it.
    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(outside->getParent(), nullptr);
    ASSERT_NE(layer->getScissorContainer(), nullptr);
    EXPECT_EQ(layer->getScissorContainer()->getParent(), layer.get());
}

TEST_F(ScissorTest, OpacityCascadesToTheClippedChildren)
{
    auto layer = makeClip(Vec2(), Rect(0, 0, 100, 100));
    auto inside = Box::make("inside", Rect(0, 0, 10, 10));
    layer->addChild(inside.get());
    // The child sits two levels down, so the value has to pass through the container to reach it.
    layer->setOpacity(128);
    EXPECT_EQ(inside->getDisplayedOpacity(), 128);
}

TEST_F(ScissorTest, OwnChildrenAreDrawnBeneathTheClippedOnes)
{
    // Clipping is off here, which shows that the order comes from the structure of the layer and
    // not from the scissor.
    auto layer = makeClip(Vec2(), Rect(0, 0, 100, 100), false);
    // Even a clipped child with a low z-order comes after an outside one with a high z-order.
    layer->addChild(Box::make("inside", Rect(0, 0, 10, 10)).get(), -5);
    layer->addChildNotScissor(Box::make("outside", Rect(0, 0, 10, 10)).get(), 5);
    draw(layer.get());
    EXPECT_EQ(drawOrder(), (std::vector<std::string>{"outside", "inside"}));
    EXPECT_TRUE(recorder.pushed.empty()) << "clipping is off";

    // The recording is renewed by draw(), so an empty list proves that the hidden layer drew
    // neither kind of child.
    layer->setVisible(false);
    draw(layer.get());
    EXPECT_TRUE(recorder.draws.empty());
}

TEST_F(ScissorTest, ClippingUsesTheRectangleInWorldSpaceForTheClippedChildrenOnly)
{
    auto parent = Node::create();
    parent->setPosition(Vec2(100, 50));
    // The scale makes sure that the size of the box is transformed too, not just its origin.
    parent->setScale(2);
    auto layer = makeClip(Vec2(10, 0), Rect(5, 5, 40, 20));
    parent->addChild(layer.get());
    layer->addChild(Box::make("inside", Rect(0, 0, 10, 10)).get());
    layer->addChildNotScissor(Box::make("outside", Rect(0, 0, 10, 10)).get());
    draw(parent.get());

    // (100, 50) + 2 * ((10, 0) + (5, 5)), size doubled.
    const Rect expected(130, 60, 80, 40);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(recorder.pushed.size(), 1u);
    EXPECT_EQ(recorder.pushed[0], expected);
    ASSERT_EQ(recorder.draws.size(), 2u);
    EXPECT_EQ(recorder.draws[0].who, "outside");
    // Own children are drawn before the box is pushed, so none is recorded for them.
    EXPECT_FALSE(recorder.draws[0].scissor.has_value());
    EXPECT_EQ(recorder.draws[1].who, "inside");
    EXPECT_EQ(recorder.draws[1].scissor, expected);
    EXPECT_TRUE(recorder.boxes.empty()) << "scissor left pushed";
}

TEST_F(ScissorTest, NestedClippingIntersectsAndRestoresTheOuterBox)
{
    // In "overlapping" the outer box covers 0..100 on both axes and the inner one 50..150 by
    // 20..120, which leaves 50..100 by 20..100, a box of 50 x 80. In "touching edge" the inner box
    // starts at x = 100, where the outer one ends, and an overlap of zero width counts as nothing.
    struct Case {
        const char* what;
        Rect inner;                 // the inner layer's rectangle (the layer sits at the origin)
        std::optional<Rect> clipped; // the box its children are drawn in; none: not drawn
    } cases[] = {
        {"overlapping", Rect(50, 20, 100, 100), Rect(50, 20, 50, 80)},
        {"inside", Rect(10, 10, 20, 20), Rect(10, 10, 20, 20)},
        {"enclosing", Rect(-50, -50, 500, 500), Rect(0, 0, 100, 100)},
        {"apart", Rect(200, 200, 10, 10), std::nullopt},
        {"touching edge", Rect(100, 0, 10, 10), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outer = makeClip(Vec2(), Rect(0, 0, 100, 100));
        auto inner = makeClip(Vec2(), c.inner);
        // Goes into the outer layer's container, so the whole inner layer is subject to the outer
        // box.
        outer->addChild(inner.get());
        inner->addChild(Box::make("inner child", Rect(0, 0, 10, 10)).get());
        // Drawn after the inner layer: must be under the outer box again.
        outer->addChild(Box::make("outer child", Rect(0, 0, 10, 10)).get(), 1);
        draw(outer.get());

        std::vector<RecordingRenderer::Draw> draws = recorder.draws;
        if (c.clipped) {
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[0].who, "inner child");
            EXPECT_EQ(draws[0].scissor, *c.clipped);
        } else {
            ASSERT_EQ(draws.size(), 1u) << "nothing of the inner layer is visible";
        }
        EXPECT_EQ(draws.back().who, "outer child");
        // The outer box must be back in force whether the inner layer was clipped or skipped
        // altogether.
        EXPECT_EQ(draws.back().scissor, Rect(0, 0, 100, 100));
        EXPECT_TRUE(recorder.boxes.empty());
        // This stack is shared between layers, so a leftover entry could affect the next case even
        // when the renderer's own stack is balanced.
        EXPECT_TRUE(scissor_detail::ActiveBoxes::shared().boxes().empty());
    }
}

TEST_F(ScissorTest, TouchAreaIsTheRectangleMovedByItsOrigin)
{
    // The rectangle spans 10..110 by 20..70 and its edges do not count as inside. The layer's
    // position must play no part: (350, 340) would be (50, 40) after a conversion, but the point
    // is taken as it is and misses.
    auto layer = makeClip(Vec2(300, 300), Rect(10, 20, 100, 50));
    struct Case {
        Vec2 point; // in the layer's space
        bool inside;
    } cases[] = {
        {Vec2(50, 40), true},   {Vec2(11, 21), true},   {Vec2(109, 69), true},
        {Vec2(10, 40), false},  {Vec2(110, 40), false}, {Vec2(50, 20), false},
        {Vec2(50, 70), false},  {Vec2(5, 5), false},    {Vec2(350, 340), false}, // world coordinates do not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->checkTouchInScissorArea(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST(CheckPointInNode, StrictlyInsideTheBoundingBoxOfAShownNode)
{
    auto root = Node::create();
    auto parent = Node::create();
    root->addChild(parent.get());
    auto node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(Vec2(100, 100)); // box 80..120 x 90..110 in the parent's space
    parent->addChild(node.get());

    // A null node is accepted and contains no point.
    EXPECT_FALSE(checkPointInNode(nullptr, Vec2(100, 100)));
    // Points on any of the four edges, such as x = 80 or y = 110, are outside; half a point
    // further in is inside.
    struct Case {
        Vec2 point;
        bool inside;
    } cases[] = {
        {Vec2(100, 100), true}, {Vec2(80.5f, 90.5f), true}, {Vec2(119.9f, 109.9f), true},
        {Vec2(80, 100), false}, {Vec2(120, 100), false},     {Vec2(100, 90), false},
        {Vec2(100, 110), false}, {Vec2(0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPointInNode(node.get(), c.point), c.inside) << c.point.x << "," << c.point.y;

    // The node's own flag is still set here, so the check has to look at the ancestors too, even
    // beyond the direct parent.
    root->setVisible(false);
    EXPECT_FALSE(checkPointInNode(node.get(), Vec2(100, 100))) << "hidden ancestor";
    // Shown again, so that the last check depends on the node's own flag alone.
    root->setVisible(true);
    node->setVisible(false);
    EXPECT_FALSE(checkPointInNode(node.get(), Vec2(100, 100))) << "hidden node";
}

} // namespace
