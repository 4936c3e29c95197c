/*
 * Checks how an Animation turns delay units into times and frame indices, how it treats unusable
 * frames, and how AnimationCache stores animations under a name and lets go of them.
 */
#include "engine/resources/Animation.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
IntrusivePtr<SpriteFrame> frame()
{
    auto texture = make_intrusive<Texture2D>();
    texture->initWithSize(4, 4);
    return create<SpriteFrame>(texture);
}
} // namespace

TEST(Animation, FramesShowForTheirDelayUnits)
{
    auto a = frame(), b = frame(), c = frame();
    auto animation = create<Animation>(std::vector<AnimationFrame>{{a, 1}, {b, 2}, {c, 1}}, 0.1f, 3);
    ASSERT_TRUE(animation);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    EXPECT_EQ(animation->getLoops(), 3u);
    struct Case {
        float t;
        size_t index;
    };
    // The frames change at 0.1 s and 0.3 s. Times at or past the end, 0.4 and 9, stay on the last
    // index and don't wrap round, although the animation has 3 loops.
    const Case cases[] = {{0, 0}, {0.05f, 0}, {0.15f, 1}, {0.29f, 1}, {0.35f, 2}, {0.4f, 2}, {9, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        EXPECT_EQ(animation->frameIndexAt(k.t), k.index);
    }
}

TEST(Animation, FramesWithoutDelayOrFrameAreRepaired)
{
    auto animation = create<Animation>();
    // The null frame is dropped. The two kept frames, given delays of 0 and -3, count for 2 units
    // together.
    animation->addSpriteFrame(frame(), 0);
    animation->addSpriteFrame(nullptr);
    animation->addSpriteFrame(frame(), -3);
    EXPECT_EQ(animation->getFrames().size(), 2u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2);
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
}

TEST(AnimationCache, KeepsAnimationsByName)
{
    AnimationCache cache;
    auto walk = create<Animation>(std::vector<IntrusivePtr<SpriteFrame>>{frame(), frame()}, 0.2f);
    cache.addAnimation(walk, "walk");
    EXPECT_EQ(cache.getAnimation("walk"), walk);
    EXPECT_EQ(cache.getAnimation("run"), nullptr);
    cache.removeAnimation("walk");
    EXPECT_EQ(cache.getAnimation("walk"), nullptr);
    // One reference left means the cache has released its own and walk is the only owner.
    EXPECT_EQ(walk->referenceCount(), 1u);
}
