/*
 * Checks that a parallax node places its children in the world at its own position times their
 * ratio, plus their offset. Children added with a ratio are repositioned when the node is visited
 * or when updateChildPositions is called, so the tests move the parent, trigger one of the two and
 * then read the children. Children added without a ratio are left alone, and removal must drop the
 * stored ratio.
 */
#include "engine/nodes/ParallaxNode.h"
#include "engine/render/NullRenderer.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

using ParallaxTest = sw_test::HeadlessTest;

TEST_F(ParallaxTest, ChildrenMoveByTheirRatio)
{
    auto parallax = ParallaxNode::create();
    auto far = Node::create();
    auto near = Node::create();
    auto plain = Node::create();
    parallax->addChild(far.get(), -1, Vec2(0.5f, 0), Vec2(10, 20));
    parallax->addChild(near.get(), 1, Vec2(2, 1), Vec2());
    parallax->addChild(plain.get());
    plain->setPosition(7, 7);

    struct Case {
        Vec2 position;
        Vec2 farWorld, nearWorld;
    };
    // For the second case far lands at 100 * 0.5 + 10 = 60 across and 40 * 0 + 20 = 20 up, while
    // near lands at 100 * 2 = 200 and 40 * 1 = 40.
    const Case cases[] = {
        {Vec2(0, 0), Vec2(10, 20), Vec2(0, 0)},
        {Vec2(100, 40), Vec2(60, 20), Vec2(200, 40)},
        {Vec2(-50, 0), Vec2(-15, 20), Vec2(-100, 0)},
    };
    NullRenderer renderer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.x);
        parallax->setPosition(c.position);
        // The visit must come before the reads, since it brings the children in line with the new
        // parent position.
        parallax->visit(renderer, AffineTransform::identity(), false);
        EXPECT_TRUE(far->convertToWorldSpace(Vec2()).fuzzyEquals(c.farWorld));
        EXPECT_TRUE(near->convertToWorldSpace(Vec2()).fuzzyEquals(c.nearWorld));
        EXPECT_EQ(plain->getPosition(), Vec2(7, 7));
    }
}

TEST_F(ParallaxTest, RemovedChildrenForgetTheirRatio)
{
    auto parallax = ParallaxNode::create();
    auto child = Node::create();
    parallax->addChild(child.get(), 0, Vec2(0.5f, 0.5f), Vec2(1, 1));
    Vec2 ratio, offset;
    EXPECT_TRUE(parallax->getChildRatio(child.get(), ratio, offset));
    EXPECT_EQ(ratio, Vec2(0.5f, 0.5f));
    child->removeFromParent();
    EXPECT_FALSE(parallax->getChildRatio(child.get(), ratio, offset));

    // Added back without a ratio, it keeps its own position.
    parallax->addChild(child.get());
    child->setPosition(3, 4);
    parallax->setPosition(100, 100);
    parallax->updateChildPositions();
    EXPECT_EQ(child->getPosition(), Vec2(3, 4));

    // The test keeps no reference to this child, so after the removal the update must not reach
    // for it through a stored ratio.
    parallax->addChild(Node::create().get(), 0, Vec2(1, 1), Vec2());
    parallax->removeAllChildren();
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    parallax->updateChildPositions();
}
