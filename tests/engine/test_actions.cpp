/*
 * Runs the engine's actions on nodes in an empty scene, steps whole frames and checks the nodes'
 * state at chosen moments. The frame counts rest on 60 steps a second, so a one-second action is
 * half done after 30 steps and gone from its node after 60. The fixture supplies the scene and one
 * node, to which the tests attach actions before stepping; some add further nodes for comparison.
 * Besides end values, the tests pin down timing, order of callbacks, and what happens when actions
 * are stopped, cloned, reversed or started while others run.
 */
#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

class ActionTimeline : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = runEmptyScene();
        node = Node::create();
        scene->addChild(node.get());
    }

    // Steps frame by frame and counts changes of the node's visibility.
    int countVisibilityFlips(int frames)
    {
        int flips = 0;
        bool last = node->isVisible();
        for (int i = 0; i < frames; ++i) {
            // Visibility is sampled once a frame, so two flips within one step would cancel out
            // and go uncounted.
            stepFrames(1);
            if (node->isVisible() != last)
                ++flips;
            last = node->isVisible();
        }
        return flips;
    }

    Scene* scene = nullptr;
    // A counted reference, so the node stays valid for the test even if it leaves the scene.
    IntrusivePtr<Node> node;
};

void expectNear(const Vec2& actual, const Vec2& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST_F(ActionTimeline, SimpleActionsAtHalfAndAtEnd)
{
    struct Case {
        const char* name;
        std::function<IntrusivePtr<Action>()> make;
        std::function<float(const Node&)> read;
        float start;
        float half;
        float end;
    };
    auto x = [](const Node& n) { return n.getPositionX(); };
    auto scaleY = [](const Node& n) { return n.getScaleY(); };
    auto rotation = [](const Node& n) { return n.getRotation(); };
    auto opacity = [](const Node& n) { return static_cast<float>(n.getOpacity()); };
    // The By actions add to or multiply the start value, the To actions head for a fixed one.
    // MoveBy from 10 by 40 passes 30 and ends at 50, while MoveTo 40 passes 25. ScaleBy
    // multiplies: 2 times 3 is 6, with 4 half way. FadeIn sets out from the current opacity, here
    // 55, not from 0.
    const Case cases[] = {
        {"MoveBy", [] { return MoveBy::create(1, {40, 0}); }, x, 10, 30, 50},
        {"MoveTo", [] { return MoveTo::create(1, {40, 0}); }, x, 10, 25, 40},
        {"ScaleTo", [] { return ScaleTo::create(1, 1, 3); }, scaleY, 2, 2.5f, 3},
        {"ScaleBy", [] { return ScaleBy::create(1, 1, 3); }, scaleY, 2, 4, 6},
        {"RotateBy", [] { return RotateBy::create(1, 90); }, rotation, 30, 75, 120},
        // The short way: from 350 to 10 turns 20 degrees forwards.
        {"RotateTo", [] { return RotateTo::create(1, 10); }, rotation, 350, 360, 370},
        {"SkewBy", [] { return SkewBy::create(1, 20, 0); }, [](const Node& n) { return n.getSkewX(); }, 5, 15, 25},
        {"FadeTo", [] { return FadeTo::create(1, 55); }, opacity, 255, 155, 55},
        {"FadeOut", [] { return FadeOut::create(1); }, opacity, 200, 100, 0},
        {"FadeIn", [] { return FadeIn::create(1); }, opacity, 55, 155, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        scene->addChild(n.get());
        // The one start value goes into all these properties, so a case needs no setup of its own;
        // its reader then looks at the property its action changes.
        n->setPosition(c.start, 0);
        n->setScale(c.start);
        n->setRotation(c.start);
        n->setSkewX(c.start);
        n->setOpacity(static_cast<uint8_t>(c.start));
        n->runAction(c.make());
        stepFrames(30);
        // The wide tolerance leaves room for opacity, which is stored as a whole number. The end
        // value must match to float precision.
        EXPECT_NEAR(c.read(*n), c.half, 1.01f);
        stepFrames(30);
        EXPECT_FLOAT_EQ(c.read(*n), c.end);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTimeline, IntervalEndsAfterExactlyItsDuration)
{
    node->runAction(DelayTime::create(2));
    // Two seconds are 120 frames: the action must still be there after 119 and be gone after one
    // more, neither early nor late.
    stepFrames(119);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimeline, TintToAndTintByClampEachChannel)
{
    node->setColor(Color3B(200, 200, 200));
    node->runAction(TintBy::create(1, -100, 50, 300));
    stepFrames(30);
    // Blue would be 200 + 150 = 350 half way and 500 at the end, so it stays at 255 for both
    // checks, while red and green move on undisturbed.
    EXPECT_EQ(node->getColor(), Color3B(150, 225, 255));
    stepFrames(30);
    EXPECT_EQ(node->getColor(), Color3B(100, 250, 255));

    node->runAction(TintTo::create(0.5f, 0, 0, 0));
    stepFrames(30);
    EXPECT_EQ(node->getColor(), Color3B(0, 0, 0));
}

TEST_F(ActionTimeline, SequenceRunsItsPartsInTurn)
{
    std::vector<std::pair<std::string, uint64_t>> calls;
    auto mark = [&](const char* name) {
        return CallFunc::create([&calls, name] { calls.emplace_back(name, Director::shared().getTotalFrames()); });
    };
    // During the first step the frame counter still reads start. The 30th step therefore reads
    // start + 29 and the 60th start + 59.
    const uint64_t start = Director::shared().getTotalFrames();
    node->runAction(Sequence::create({mark("a"), DelayTime::create(0.5f), mark("b"), MoveBy::create(0.5f, {60, 0}),
                                      mark("c")}));
    stepFrames(45);
    // The move began after 30 frames and lasts 30, so at frame 45 it is half done.
    expectNear(node->getPosition(), {30, 0});
    stepFrames(15);
    // "a" in the first step, "b" half a second (30 frames) in, "c" at the end.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("a"), start));
    EXPECT_EQ(calls[1], std::make_pair(std::string("b"), start + 29));
    EXPECT_EQ(calls[2], std::make_pair(std::string("c"), start + 59));
    expectNear(node->getPosition(), {60, 0});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimeline, SequenceOfInstantActionsCompletesInOneStep)
{
    std::string order;
    node->runAction(Sequence::create({CallFunc::create([&] { order += "1"; }), Hide::create(),
                                      CallFunc::create([&] { order += node->isVisible() ? "v" : "h"; }),
                                      Place::create({5, 6}), Show::create(), CallFunc::create([&] { order += "3"; })}));
    stepFrames(1);
    // The h shows that Hide had taken effect before the next callback ran, though both fall in the
    // same step. The three further steps prove that a finished sequence does not run again.
    EXPECT_EQ(order, "1h3");
    EXPECT_TRUE(node->isVisible());
    expectNear(node->getPosition(), {5, 6});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    stepFrames(3);
    EXPECT_EQ(order, "1h3");
}

TEST_F(ActionTimeline, SpawnRunsTogetherAndLastsAsLongAsTheLongest)
{
    int called = 0;
    node->runAction(Spawn::create({MoveBy::create(1, {60, 0}), FadeOut::create(0.5f),
                                   CallFunc::create([&] { ++called; }), MoveBy::create(1, {0, 30})}));
    stepFrames(1);
    EXPECT_EQ(called, 1);
    stepFrames(29);
    EXPECT_EQ(node->getOpacity(), 0);
    // Two moves at once both count.
    expectNear(node->getPosition(), {30, 15});
    stepFrames(29);
    // The spawn counts as one action on the node, however many parts it holds, and stays until its
    // longest part ends.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrames(1);
    expectNear(node->getPosition(), {60, 30});
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimeline, RepeatRestartsFromWhereTheLastRunEnded)
{
    // One run takes 15 frames and moves 10, so four runs end at 40 after exactly 60 frames.
    node->runAction(Repeat::create(MoveBy::create(0.25f, {10, 0}), 4));
    stepFrames(22); // 0.3667 s: second run, 7 frames in
    expectNear(node->getPosition(), {10 + 10 * 7 / 15.f, 0});
    stepFrames(37);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stepFrames(1);
    expectNear(node->getPosition(), {40, 0});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimeline, RepeatOfAnInstantActionRunsItEveryTimeInOneStep)
{
    int called = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++called; }), 5));
    stepFrames(1);
    EXPECT_EQ(called, 5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimeline, RepeatForeverCarriesTimeAcrossRuns)
{
    // 0.07 s is no whole number of frames: without carrying the time past each
    // end, every run would round up to five frames and drift.
    int called = 0;
    node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.07f), CallFunc::create([&] { ++called; })})));
    stepFrames(600);
    // Rounding each run up to five frames would give 600 / 5 = 120 calls instead.
    EXPECT_EQ(called, 142); // floor(10 / 0.07)
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    int instant = 0;
    auto other = Node::create();
    scene->addChild(other.get());
    other->runAction(RepeatForever::create(CallFunc::create([&] { ++instant; })));
    stepFrames(10);
    // A run of no length uses up no time, so repeating it until the step's time is spent would
    // never end. It runs once a frame instead.
    EXPECT_EQ(instant, 10);
}

TEST_F(ActionTimeline, SpeedScalesTime)
{
    node->runAction(Speed::create(MoveBy::create(1, {60, 0}), 2));
    // At double speed, 15 frames count as 30, half of the one-second move.
    stepFrames(15);
    expectNear(node->getPosition(), {30, 0});
    stepFrames(15);
    expectNear(node->getPosition(), {60, 0});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Speed also takes an action without an end. At half speed, 120 frames make one second of
    // turning, which is 90 degrees.
    auto forever = Speed::create(RepeatForever::create(RotateBy::create(1, 90)), 0.5f);
    node->runAction(forever);
    stepFrames(120);
    EXPECT_NEAR(node->getRotation(), 90, 1e-2f);
}

TEST_F(ActionTimeline, JumpByReachesItsHeightAtMidTime)
{
    node->setPosition(10, 20);
    node->runAction(JumpBy::create(1, {100, 40}, 50, 1));
    stepFrames(30);
    // Half of the rise of 40 plus the full height of 50 on top of the start at 20 gives 90.
    expectNear(node->getPosition(), {60, 20 + 20 + 50});
    stepFrames(30);
    expectNear(node->getPosition(), {110, 60});

    // Two hops: the first peaks a quarter of the way through.
    node->runAction(JumpTo::create(1, {0, 0}, 30, 2));
    stepFrames(15);
    // The path from (110, 60) to (0, 0) is a quarter done, which takes off 27.5 and 15, and the
    // first hop adds its full 30. At half time the node is between hops, so no height is added.
    expectNear(node->getPosition(), {110 - 27.5f, 60 - 15 + 30});
    stepFrames(15);
    expectNear(node->getPosition(), {55, 30});
    stepFrames(30);
    expectNear(node->getPosition(), {0, 0});
}

TEST_F(ActionTimeline, BlinkFlipsTwicePerBlinkAndRestoresVisibility)
{
    node->runAction(Blink::create(1, 3));
    // Three blinks are six flips, one every 10 frames, so none can fall together in a single
    // sample.
    EXPECT_EQ(countVisibilityFlips(60), 6);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Stopped half way through, the node is visible again.
    node->runAction(Blink::create(1, 3));
    stepFrames(5);
    EXPECT_FALSE(node->isVisible());
    node->stopAllActions();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionTimeline, RepeatedBlinkBlinksSixTimesInTwoSeconds)
{
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "starts visible" : "starts hidden");
        node->setVisible(visible);
        node->runAction(Repeat::create(Blink::create(1, 3), 2));
        // Six times hidden then shown; a hidden node gets its last flip (back
        // to hidden) only with the final step.
        EXPECT_EQ(countVisibilityFlips(119), visible ? 12 : 11);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        EXPECT_EQ(countVisibilityFlips(1), visible ? 0 : 1);
        EXPECT_EQ(node->isVisible(), visible);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTimeline, ByActionsWorkFromTheStateWhenTheyStart)
{
    node->runAction(Sequence::create({DelayTime::create(0.5f), MoveBy::create(0.5f, {10, 0}), RotateBy::create(0.5f, 45),
                                      ScaleBy::create(0.5f, 2, 2)}));
    // Frame 15 lies within the delay, before the move and the turn begin, and frame 45 lies before
    // the scaling begins at frame 90. The By actions must take these new values as their base: 100
    // + 10, 90 + 45 and 3 times 2.
    stepFrames(15);
    node->setPosition(100, 100);
    node->setRotation(90);
    stepFrames(30);
    node->setScale(3);
    stepFrames(75);
    expectNear(node->getPosition(), {110, 100});
    EXPECT_FLOAT_EQ(node->getRotation(), 135);
    EXPECT_FLOAT_EQ(node->getScale(), 6);

    // A move made while a MoveBy runs is kept, not undone.
    node->runAction(MoveBy::create(1, {60, 0}));
    stepFrames(30);
    // MoveBy has to add its own progress to wherever the node now is. Writing positions worked out
    // from its start alone would wipe out these 50.
    node->setPosition(node->getPosition() + Vec2(0, 50));
    stepFrames(30);
    expectNear(node->getPosition(), {170, 150});
}

TEST_F(ActionTimeline, ActionsRemovedWhileTheyRunDoNotCrash)
{
    int after = 0;
    // Placed after the point where an action is stopped; a rise in after means that the sequence
    // carried on regardless.
    auto count = [&] { return CallFunc::create([&] { ++after; }); };

    // Stop every action from a callback inside a sequence.
    node->runAction(Sequence::create({CallFunc::create([&] { node->stopAllActions(); }), count()}));
    stepFrames(2);
    EXPECT_EQ(after, 0);

    // Stop the running sequence itself.
    IntrusivePtr<Action> seq = Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { node->stopAction(seq.get()); }), count()});
    node->runAction(seq);
    stepFrames(10);
    EXPECT_EQ(after, 0);
    seq = nullptr;

    // Stop from inside a repeat, nested in a sequence, while another action runs.
    node->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.05f), Repeat::create(CallFunc::create([&] { node->stopAllActions(); }), 3), count()})));
    node->runAction(MoveBy::create(1, {10, 0}));
    stepFrames(10);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Remove (and so destroy) the target in the middle of a sequence.
    {
        auto doomed = Node::create();
        scene->addChild(doomed.get());
        doomed->runAction(Sequence::create({MoveBy::create(0.1f, {5, 0}), RemoveSelf::create(), count()}));
        // Gives up the test's reference, so that removal from the scene can destroy the node while
        // its own sequence is still being stepped.
        doomed = nullptr;
    }
    stepFrames(10);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(scene->getChildrenCount(), 1u);

    // A callback that removes its own node.
    {
        auto doomed = Node::create();
        scene->addChild(doomed.get());
        // A plain pointer, because an owning one would make a ring: the node holds the action, the
        // action its callback, and the callback the node.
        Node* raw = doomed.get();
        doomed->runAction(Spawn::create({CallFunc::create([raw] { raw->removeFromParent(); }), count()}));
        doomed = nullptr;
    }
    stepFrames(2);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    // The counter is a sibling in the same spawn, not a later part of a sequence, so it may or may
    // not run in the step that removes the node. Running twice would be wrong.
    EXPECT_LE(after, 1);

    // Shows that the action manager still steps and finishes a new action after all these
    // removals.
    node->runAction(MoveBy::create(0.1f, {1, 0}));
    stepFrames(6);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTimeline, ClonesAreIndependent)
{
    int called = 0;
    auto original = Sequence::create({MoveBy::create(0.5f, {30, 0}), CallFunc::create([&] { ++called; }), Blink::create(0.5f, 2)});
    auto other = Node::create();
    scene->addChild(other.get());
    other->setPosition(100, 0);

    node->runAction(original);
    stepFrames(15);
    // A clone of a running action starts afresh.
    auto copy = original->clone();
    other->runAction(copy);
    stepFrames(15);
    expectNear(node->getPosition(), {30, 0});
    expectNear(other->getPosition(), {115, 0});
    node->stopAllActions();
    stepFrames(45);
    expectNear(other->getPosition(), {130, 0});
    // The clone's callback refers to the same counter. The original called it at frame 30, just
    // before being stopped, and the clone once in its own time.
    EXPECT_EQ(called, 2);
    EXPECT_TRUE(other->isVisible());

    // Every kind clones to its own kind with the same duration.
    const std::vector<IntrusivePtr<FiniteTimeAction>> kinds = {
        MoveTo::create(1, {}), ScaleTo::create(2, 1, 1), RotateTo::create(3, 0), SkewTo::create(4, 0, 0),
        JumpTo::create(5, {}, 1, 1), FadeTo::create(6, 0), TintTo::create(7, 0, 0, 0), TintBy::create(8, 0, 0, 0),
        Repeat::create(DelayTime::create(1), 9), EaseBounceOut::create(DelayTime::create(10)), Hide::create()};
    for (const auto& k : kinds) {
        auto c = static_pointer_cast<FiniteTimeAction>(k->clone());
        ASSERT_TRUE(c);
        EXPECT_NE(c.get(), k.get());
        EXPECT_EQ(typeid(*c), typeid(*k));
        EXPECT_FLOAT_EQ(c->getDuration(), k->getDuration());
    }
}

TEST_F(ActionTimeline, ReversedActionsUndoTheOriginal)
{
    node->setPosition(10, 10);
    node->setScale(2);
    // The parts last 0.75, 1 and 0.5 seconds, so the spawn and its reverse both take 1. The tint
    // lowers red from 255 to 205 without touching a limit; a clamped channel could not be brought
    // back by adding the 50 again.
    auto forward = Spawn::create({Sequence::create({MoveBy::create(0.5f, {20, 0}), JumpBy::create(0.25f, {0, 10}, 5, 2)}),
                                  ScaleBy::create(1, 4, 0.5f), TintBy::create(0.5f, -50, 0, 0)});
    auto back = forward->reverse();
    ASSERT_TRUE(back);
    EXPECT_FLOAT_EQ(back->getDuration(), 1);
    node->runAction(Sequence::create({forward, back}));
    stepFrames(60);
    expectNear(node->getPosition(), {30, 20});
    stepFrames(60);
    expectNear(node->getPosition(), {10, 10});
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_EQ(node->getColor(), Color3B::white());

    // No inverse: absolute actions, so a sequence holding one has none either.
    EXPECT_FALSE(MoveTo::create(1, {})->reverse());
    EXPECT_FALSE(Sequence::create({MoveBy::create(1, {}), FadeTo::create(1, 0)})->reverse());
}

TEST_F(ActionTimeline, EasedActionFollowsItsCurve)
{
    node->runAction(EaseIn::create(MoveBy::create(1, {100, 0}), 2));
    stepFrames(30);
    // At rate 2 the curve gives 0.5 squared, or 0.25, so a quarter of the 100 is covered at half
    // time.
    expectNear(node->getPosition(), {25, 0});
    stepFrames(30);
    expectNear(node->getPosition(), {100, 0});

    // A curve that doubles back over a callback still calls it once.
    int called = 0;
    // The bounce first climbs to 1, passing 0.9 on the way, falls back to 0.75 and then crosses
    // 0.9 again. The callback must fire on the first crossing only.
    node->runAction(EaseBounceOut::create(
        Sequence::create({DelayTime::create(0.9f), CallFunc::create([&] { ++called; }), DelayTime::create(0.1f)})));
    stepFrames(60);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

namespace {
// A node that can show frames. It counts calls to setSpriteFrame, including any that set the frame
// already shown, so needless calls would raise the total.
class FrameNode : public Node, public AnimationTarget {
public:
    void setSpriteFrame(SpriteFrame* frame) override
    {
        m_frame = frame;
        ++changes;
    }
    [[nodiscard]] SpriteFrame* getSpriteFrame() const override { return m_frame.get(); }
    int changes = 0;

private:
    IntrusivePtr<SpriteFrame> m_frame;
};
} // namespace

TEST_F(ActionTimeline, AnimateShowsEachFrameInTurn)
{
    std::vector<IntrusivePtr<SpriteFrame>> frames = {make_intrusive<SpriteFrame>(), make_intrusive<SpriteFrame>(),
                                                     make_intrusive<SpriteFrame>()};
    auto animation = make_intrusive<Animation>();
    animation->init(frames, 0.1f, 2);
    auto sprite = make_intrusive<FrameNode>();
    scene->addChild(sprite.get());
    auto animate = Animate::create(animation);
    // Three frames of 0.1 s, played twice.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.6f);
    sprite->runAction(animate);

    std::vector<SpriteFrame*> seen;
    for (int i = 0; i < 36; ++i) {
        stepFrames(1);
        // Runs of the same frame are folded into one entry, so seen holds the order of changes
        // rather than 36 samples.
        if (seen.empty() || seen.back() != sprite->getSpriteFrame())
            seen.push_back(sprite->getSpriteFrame());
    }
    const std::vector<SpriteFrame*> expected = {frames[0].get(), frames[1].get(), frames[2].get(),
                                                frames[0].get(), frames[1].get(), frames[2].get()};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sprite->changes, 6);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);

    // A plain node cannot show frames: logged once, and the action just waits.
    node->runAction(Repeat::create(Animate::create(animation), 3));
    stepFrames(120);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    int lines = 0;
    for (const auto& line : logs.lines())
        lines += line.find("cannot show sprite frames") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(ActionTimeline, ActionsStartedFromACallbackBeginNextFrame)
{
    // Many new targets at once make the manager's table grow while it steps.
    std::vector<IntrusivePtr<Node>> spawned;
    int moved = 0;
    node->runAction(Sequence::create({CallFunc::create([&] {
                                          for (int i = 0; i < 200; ++i) {
                                              spawned.push_back(Node::create());
                                              scene->addChild(spawned.back().get());
                                              spawned.back()->runAction(MoveBy::create(0.5f, {30, 0}));
                                          }
                                      }),
                                      MoveBy::create(0.5f, {60, 0}), CallFunc::create([&] { ++moved; })}));
    stepFrames(1);
    // The sequence goes on to its move within the same step, so the node has already covered 60 /
    // 30 = 2. The nodes made in the callback get their first step in the next frame.
    EXPECT_FLOAT_EQ(node->getPositionX(), 2);
    EXPECT_FLOAT_EQ(spawned.front()->getPositionX(), 0);
    // These 30 steps are exactly what the new half-second moves need.
    stepFrames(30);
    EXPECT_EQ(moved, 1);
    for (const auto& n : spawned)
        EXPECT_FLOAT_EQ(n->getPositionX(), 30);
}
