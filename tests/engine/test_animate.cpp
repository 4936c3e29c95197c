/*
 * Plays Animate actions on nodes of an empty scene and checks which frame is showing as time is
 * stepped forward. The fixture takes one frame from an atlas as the sprite's starting look and
 * cuts three more from the same texture. A builder turns those three into an animation lasting 0.4
 * s per loop. Steps add up within a test, so a check depends on the steps before it.
 */
#include "engine/actions/ActionAnimate.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class AnimateTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ASSERT_TRUE(frames.addSpriteFramesWithFile(dataPath("nodes/atlas.plist")));
        scene = runEmptyScene();
        original = frames.getSpriteFrameByName("plain.png");
        a = make_intrusive<SpriteFrame>();
        b = make_intrusive<SpriteFrame>();
        c = make_intrusive<SpriteFrame>();
        // The three frames share the original's texture and differ only in their rectangle, so the
        // tests tell them apart by pointer.
        a->init(original->getTexture(), Rect(0, 0, 8, 8));
        b->init(original->getTexture(), Rect(8, 0, 8, 8));
        c->init(original->getTexture(), Rect(16, 0, 8, 8));
        sprite = Sprite::createWithSpriteFrame(original.get());
        scene->addChild(sprite.get());
    }

    // Frames a, b, c for 1, 2 and 1 units of 0.1 s: b shows from 0.1 s to 0.3 s.
    IntrusivePtr<Animation> makeAnimation(unsigned loops, bool restore)
    {
        auto animation = make_intrusive<Animation>();
        // 1 + 2 + 1 units of 0.1 s make one loop last 0.4 s, with c showing from 0.3 s to the end.
        animation->init(std::vector<AnimationFrame>{{a, 1}, {b, 2}, {c, 1}}, 0.1f, loops);
        animation->setRestoreOriginalFrame(restore);
        return animation;
    }

    // What the sprite shows at some seconds after the last check.
    SpriteFrame* after(float seconds)
    {
        stepSeconds(seconds);
        return sprite->getSpriteFrame();
    }

    SpriteFrameCache frames;
    Scene* scene = nullptr;
    // Held for the whole test, so the raw pointers compared in the checks stay valid even after an
    // action and its animation are gone.
    IntrusivePtr<SpriteFrame> original, a, b, c;
    IntrusivePtr<Sprite> sprite;
};

} // namespace

TEST_F(AnimateTest, ShowsEachFrameForItsDelayThenKeepsTheLast)
{
    auto animate = Animate::create(makeAnimation(1, false));
    ASSERT_TRUE(animate);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    sprite->runAction(animate.get());
    EXPECT_EQ(after(0.05f), a.get());
    EXPECT_EQ(after(0.15f), b.get()); // 0.2 s
    EXPECT_EQ(after(0.15f), c.get()); // 0.35 s
    // 0.55 s is past the end at 0.4 s. Without the restore flag the last frame stays, and the
    // finished action has left the sprite.
    EXPECT_EQ(after(0.2f), c.get());
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, RestoresTheOriginalFrameWhenAsked)
{
    sprite->runAction(Animate::create(makeAnimation(1, true)));
    EXPECT_EQ(after(0.2f), b.get());
    // 0.5 s in total, past the end, so the look from before the action is back.
    EXPECT_EQ(after(0.3f), original.get());

    // Stopped early, too.
    auto animate = Animate::create(makeAnimation(1, true));
    // The handle is kept because stopAction needs to be told which action to end. At 0.05 s frame
    // a is showing, so the restore has to happen on a stop as well as at the natural end.
    sprite->runAction(animate.get());
    EXPECT_EQ(after(0.05f), a.get());
    sprite->stopAction(animate.get());
    EXPECT_EQ(sprite->getSpriteFrame(), original.get());
}

TEST_F(AnimateTest, LoopsStartOver)
{
    // Two loops last 0.8 s. 0.55 s is 0.15 s into the second loop and shows b; 0.95 s is past the
    // end and leaves c.
    sprite->runAction(Animate::create(makeAnimation(2, false)));
    EXPECT_EQ(after(0.35f), c.get());
    EXPECT_EQ(after(0.1f), a.get()); // 0.45 s: the second run
    EXPECT_EQ(after(0.1f), b.get());
    EXPECT_EQ(after(0.4f), c.get());
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateTest, ReversedPlaysBackwards)
{
    // Backwards the order is c, b, a with the same delays: c until 0.1 s, b until 0.3 s, a until
    // 0.4 s. The checks fall at 0.05 s and 0.35 s.
    auto reversed = Animate::create(makeAnimation(1, false))->reverse();
    ASSERT_TRUE(reversed);
    sprite->runAction(reversed);
    EXPECT_EQ(after(0.05f), c.get());
    EXPECT_EQ(after(0.3f), a.get());
}

TEST_F(AnimateTest, SpritesFromBareTexturesAndNineSlicesKeepTheirLook)
{
    // A sprite never given a frame still gets its picture back.
    auto bare = Sprite::createWithTexture(original->getTexture(), Rect(40, 40, 10, 10));
    scene->addChild(bare.get());
    bare->runAction(Animate::create(makeAnimation(1, true)));
    stepSeconds(0.2f);
    EXPECT_TRUE(bare->isFrameDisplayed(b.get()));
    stepSeconds(0.3f);
    EXPECT_EQ(bare->getTextureRect(), Rect(40, 40, 10, 10));

    // A stretched nine-slice sprite keeps its size while its frames change.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    // The frames are 8 by 8, so a size taken over from a new frame would show up as a difference
    // from 100 by 40.
    sprite->setContentSize(Size(100, 40));
    sprite->runAction(Animate::create(makeAnimation(1, false)));
    EXPECT_EQ(after(0.2f), b.get());
    EXPECT_EQ(sprite->getContentSize(), Size(100, 40));
}

TEST_F(AnimateTest, NodesThatAreNoSpriteOnlyWait)
{
    auto node = Node::create();
    // The name gives the test something to look for in the log line about the node. The action
    // still runs its 0.4 s and then leaves the node.
    node->setName("plain");
    scene->addChild(node.get());
    node->runAction(Animate::create(makeAnimation(1, true)));
    stepSeconds(0.5f);
    EXPECT_TRUE(logs.contains("plain"));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}
