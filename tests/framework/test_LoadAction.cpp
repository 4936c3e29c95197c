/*
 * Parses action texts such as "Sequence[FadeIn[0.5],DelayTime[1]]" with xmlLoader and checks what
 * comes out. Tables of cases compare the type and duration of texts that build an action, and the
 * null result and log line of those that do not. The other tests follow single features, such as
 * macros, random ranges and the frame lists and cache behind Animate. Where the parsed action's
 * behaviour matters, it runs on a node in an empty scene that is stepped by hand.
 */
#include "framework/xmlLoader.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "framework/ActionEnable.h"
#include "framework/ActionText.h"
#include "framework/ImageManager.h"
#include "framework/NodeExt_.h"
#include "tests/support/Headless.h"
#include "tests/support/LoaderTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::IntrusivePtr;

namespace {


class LoadAction : public sw_test::LoaderTest {
protected:
    LoadAction() : LoaderTest("nodeext") {}

    // The scene holds the node after the local pointer is gone, so the returned raw pointer is
    // valid as long as the node stays in that scene.
    engine::Node* stageNode()
    {
        engine::Scene* scene = runEmptyScene();
        auto node = engine::Node::create();
        scene->addChild(node.get());
        return node.get();
    }
};

// Gives -1 both for an action without a fixed length, such as RepeatForever, and for null, since
// dynamic_cast passes null through.
float durationOf(const IntrusivePtr<engine::Action>& action)
{
    auto* finite = dynamic_cast<engine::FiniteTimeAction*>(action.get());
    return finite ? finite->getDuration() : -1;
}

TEST_F(LoadAction, Grammar)
{
    struct Case {
        const char* text;
        std::function<bool(engine::Action*)> kind;
        float duration; // -1: not a finite action
    };
    // The argument is a null pointer used just to carry the type and is never read. The returned
    // check also accepts classes derived from that type.
    auto is = [](auto* sample) {
        using T = std::remove_pointer_t<decltype(sample)>;
        return [](engine::Action* a) { return dynamic_cast<T*>(a) != nullptr; };
    };
    // Durations follow from the structure: a Sequence adds up (0.5 + 1 = 1.5), a Spawn takes its
    // longest part (2 against 0.5), a Repeat multiplies (0.5 * 4 = 2) and an ease keeps that of
    // its inner action. Spaces, tabs and line breaks are ignored, and empty brackets equal none.
    // In the last case RepeatForever is dropped along with the unknown name, because an endless
    // part has no place in a sequence, and 1 second remains.
    const Case cases[] = {
        {"Sequence[FadeIn[0.5],DelayTime[1]]", is((engine::Sequence*)nullptr), 1.5f},
        {" Sequence[ FadeIn[0.5] ,\n\tDelayTime[1] ] ", is((engine::Sequence*)nullptr), 1.5f},
        {"Spawn[MoveBy[2,1,1],RotateTo[0.5,90]]", is((engine::Spawn*)nullptr), 2},
        {"ScaleTo[1,2,2]", is((engine::ScaleTo*)nullptr), 1},
        {"ScaleBy[1,2,2]", is((engine::ScaleBy*)nullptr), 1},
        {"SkewTo[1,10,0]", is((engine::SkewTo*)nullptr), 1},
        {"SkewBy[1,10,0]", is((engine::SkewBy*)nullptr), 1},
        {"MoveTo[0.25,1,2]", is((engine::MoveTo*)nullptr), 0.25f},
        {"RotateBy[1,45]", is((engine::RotateBy*)nullptr), 1},
        {"JumpTo[1,0,0,10,2]", is((engine::JumpTo*)nullptr), 1},
        {"JumpBy[1,0,0,10,2]", is((engine::JumpBy*)nullptr), 1},
        {"FadeTo[1,300]", is((engine::FadeTo*)nullptr), 1},
        {"FadeOut[0.3]", is((engine::FadeOut*)nullptr), 0.3f},
        {"TintTo[1,255,0,0]", is((engine::TintTo*)nullptr), 1},
        {"TintBy[1,-10,0,0]", is((engine::TintBy*)nullptr), 1},
        {"RepeatForever[RotateBy[1,360]]", is((engine::RepeatForever*)nullptr), -1},
        {"Repeat[DelayTime[0.5],4]", is((engine::Repeat*)nullptr), 2},
        {"EaseIn[MoveBy[1,10,0],2]", is((engine::EaseIn*)nullptr), 1},
        {"EaseInOut[MoveBy[1,10,0],2]", is((engine::EaseInOut*)nullptr), 1},
        {"BounceOut[MoveBy[1,10,0]]", is((engine::EaseBounceOut*)nullptr), 1},
        {"BackIn[MoveBy[1,10,0]]", is((engine::EaseBackIn*)nullptr), 1},
        {"SineInOut[MoveBy[1,10,0]]", is((engine::EaseSineInOut*)nullptr), 1},
        {"Bezier[MoveBy[1,10,0],0,0.5,0.5,1]", is((engine::EaseBezier*)nullptr), 1},
        {"RemoveSelf", is((engine::RemoveSelf*)nullptr), 0},
        {"Show", is((engine::Show*)nullptr), 0},
        {"Hide[]", is((engine::Hide*)nullptr), 0},
        {"Enable", is((ActionEnable*)nullptr), 0},
        {"Disable", is((ActionDisable*)nullptr), 0},
        // Parts that build nothing are left out of a sequence.
        {"Sequence[Wobble[1],DelayTime[1],RepeatForever[DelayTime[1]]]", is((engine::Sequence*)nullptr), 1},
    };
    for (const Case& c : cases) {
        auto action = xmlLoader::load_action(c.text);
        ASSERT_TRUE(action) << c.text;
        EXPECT_TRUE(c.kind(action.get())) << c.text;
        EXPECT_NEAR(durationOf(action), c.duration, 1e-5) << c.text;
    }
}

TEST_F(LoadAction, BrokenTextsGiveNoneAndALogLine)
{
    struct Case {
        std::string text;
        const char* log; // nullptr: no line expected
    };
    // A wrapper whose inner action fails gives null itself, as RepeatForever[Wobble] shows, and so
    // does a Sequence or Repeat with nothing inside. The long bracket run is balanced, so it gets
    // past that check and fails on its empty name.
    const Case cases[] = {
        {"", nullptr},
        {"Wobble[1]", "unknown action [Wobble]"},
        {"Sequence[FadeIn[0.5],DelayTime[1]", "unbalanced brackets"},
        {"RepeatForever[Wobble]", "unknown action [Wobble]"},
        {"EaseIn[Show,2]", nullptr},     // easing needs an interval action
        {"Repeat[]", nullptr},
        {"Sequence[]", nullptr},
        {std::string(200, '[') + std::string(200, ']'), "unknown action []"},
        {"Repeat[" + std::string(100, 'x'), "unbalanced brackets"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or the "unknown action [Wobble]" line of an earlier one would
        // satisfy a later check.
        logs.clear();
        EXPECT_FALSE(xmlLoader::load_action(c.text)) << c.text;
        if (c.log) {
            EXPECT_TRUE(logs.contains(c.log)) << c.text;
        }
    }
    // Builds a hundred Repeat levels around one Show, with matching brackets and known names. The
    // nesting limit has to turn it down with a log line.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "Repeat[";
    deep += "Show";
    for (int i = 0; i < 100; ++i)
        deep += ",2]";
    logs.clear();
    EXPECT_FALSE(xmlLoader::load_action(deep));
    EXPECT_TRUE(logs.contains("nested deeper"));
}

TEST_F(LoadAction, MacrosAreExpandedAfterSpacesGo)
{
    // One macro contains another and is set before the one it needs, so expansion has to go on
    // inside the inserted text. The result reads Sequence[FadeIn[0.75],DelayTime[0.75]], hence
    // 1.5.
    xmlLoader::macros::set("fade", "FadeIn[##time##]");
    xmlLoader::macros::set("time", "0.75");
    auto action = xmlLoader::load_action("Sequence[ ##fade## , DelayTime[ ##time## ] ]");
    ASSERT_TRUE(action);
    EXPECT_NEAR(durationOf(action), 1.5f, 1e-5);
}

TEST_F(LoadAction, RandomRangeIsDrawnAtParseTime)
{
    engine::Scene* scene = runEmptyScene();
    auto action = xmlLoader::load_action("MoveBy[0.5,10..20,0]");
    ASSERT_TRUE(action);
    std::vector<IntrusivePtr<engine::Node>> nodes;
    for (int i = 0; i < 3; ++i) {
        nodes.push_back(engine::Node::create());
        scene->addChild(nodes.back().get());
        // Each node runs its own clone, as an action drives one target at a time. A range drawn
        // anew per clone or per start would send the nodes to different places.
        nodes.back()->runAction(action->clone());
    }
    stepSeconds(0.6f);
    float x = nodes[0]->getPositionX();
    // The nodes start at 0, so the position equals the distance drawn, with 10 included and 20
    // not.
    EXPECT_GE(x, 10);
    EXPECT_LT(x, 20);
    for (auto& node : nodes)
        EXPECT_FLOAT_EQ(node->getPositionX(), x);
}

TEST_F(LoadAction, RepeatedBlinkTiming)
{
    engine::Node* node = stageNode();
    auto action = xmlLoader::load_action("Repeat[Blink[1,3],2]");
    ASSERT_TRUE(action);
    EXPECT_FLOAT_EQ(durationOf(action), 2);
    node->runAction(action);

    int hides = 0;
    bool visible = node->isVisible();
    // One blink takes a third of a second, or 40 of these frames, so no hidden phase slips between
    // two looks. The 250 frames cover about 2.08 seconds, just past the action's 2.
    const float dt = 1.f / 120.f;
    for (int frame = 0; frame < 250; ++frame) {
        stepFrames(1, dt);
        // Counts the changes from visible to hidden, not the hidden frames. Three blinks repeated
        // twice give 6.
        if (visible && !node->isVisible())
            ++hides;
        visible = node->isVisible();
        // After 231 frames about 1.93 seconds have passed, so the action must still be running.
        if (frame == 230) { // just before the end
            EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        }
    }
    EXPECT_EQ(hides, 6);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(LoadAction, AnimateCacheKeepsTheFirstTiming)
{
    auto first = xmlLoader::load_action("Animate[1,[folder:anim/,indexes:a.png,1:3]]");
    auto second = xmlLoader::load_action("Animate[2,[folder:anim/,indexes:a.png,1:3]]");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    auto* animate = dynamic_cast<engine::Animate*>(second.get());
    ASSERT_TRUE(animate);
    EXPECT_EQ(animate->getAnimation()->getFrames().size(), 3u);
    EXPECT_FLOAT_EQ(durationOf(first), 1);
    // The cache is keyed by the frame list without the duration, so the second text asks for 2
    // seconds and gets the 1 second of the first. Changing the time in just one of several texts
    // with the same frames can therefore have no effect.
    EXPECT_FLOAT_EQ(durationOf(second), 1);
    // A different frame list is a different cache entry.
    EXPECT_FLOAT_EQ(durationOf(xmlLoader::load_action("Animate[2,[folder:anim/,indexes:a.png,3:1]]")), 2);
}

TEST_F(LoadAction, AnimateIndexesArePaddedToTheLongestNumber)
{
    struct Case {
        const char* text;
        std::vector<std::string> frames;
    };
    // Numbers are padded with zeros to the longest one in the list: 08:10 gives 08, 09, 10, while
    // a lone 8 stays 8. A range may run downwards. With negative numbers the zero goes after the
    // sign, so -8 next to -10 becomes -08. The lowest 32-bit int is included because its magnitude
    // does not fit into an int.
    const Case cases[] = {
        {"Animate[1,[folder:anim/,indexes:run.png,08:10]]", {"anim/run08.png", "anim/run09.png", "anim/run10.png"}},
        {"Animate[1,[folder:anim/,indexes:run.png,10:08]]", {"anim/run10.png", "anim/run09.png", "anim/run08.png"}},
        {"Animate[1,[folder:anim/,indexes:run.png,8]]", {"anim/run8.png"}},
        {"Animate[1,[folder:anim/,indexes:run.png,-2147483648]]", {"anim/run-2147483648.png"}},
        {"Animate[1,[folder:anim/,indexes:run.png,-8,-10]]", {"anim/run-08.png"}},
        // Names that are neither frames nor files are left out.
        {"Animate[1,[folder:anim/,indexes:a.png,0:5]]", {"anim/a1.png", "anim/a2.png", "anim/a3.png"}},
        {"Animate[1,[frames:anim/a3.png,anim/a1.png]]", {"anim/a3.png", "anim/a1.png"}},
    };
    for (const Case& c : cases) {
        auto action = xmlLoader::load_action(c.text);
        auto* animate = dynamic_cast<engine::Animate*>(action.get());
        ASSERT_TRUE(animate) << c.text;
        const auto& frames = animate->getAnimation()->getFrames();
        // Must stop the test on a mismatch, since the loop below indexes the expected names by the
        // actual frame count.
        ASSERT_EQ(frames.size(), c.frames.size()) << c.text;
        for (size_t i = 0; i < frames.size(); ++i) {
            // Compares texture objects, not names: the frame must use the very texture cached
            // under the expected path.
            auto texture = engine::TextureCache::shared().getTextureForKey(c.frames[i]);
            EXPECT_EQ(frames[i].spriteFrame->getTexture(), texture.get()) << c.text << " " << c.frames[i];
        }
    }
}

TEST_F(LoadAction, AnimateWithMissingFrames)
{
    auto action = xmlLoader::load_action("Animate[1,[folder:anim/,frames:a1.png,gone.png]]");
    auto* animate = dynamic_cast<engine::Animate*>(action.get());
    ASSERT_TRUE(animate);
    // A missing frame costs only itself. The folder is put in front of each name, which is why the
    // log shows "anim/gone.png".
    EXPECT_EQ(animate->getAnimation()->getFrames().size(), 1u);
    EXPECT_TRUE(logs.contains("cannot create animation. Path [anim/gone.png]."));

    // The cap on the frame count rejects the range as a whole; without it, two billion names would
    // have to be tried.
    EXPECT_FALSE(xmlLoader::load_action("Animate[1,[folder:anim/,indexes:zz.png,1:2000000000]]"));
    EXPECT_TRUE(logs.contains("more than 1000 frames"));
    EXPECT_FALSE(xmlLoader::load_action("Animate[1,[folder:anim/]]"));
}

TEST_F(LoadAction, AnimateTakesFramesFromTheImageManagersAtlases)
{
    ImageManager::shared().push();
    ImageManager::shared().load_plist(std::string(SW_TEST_DATA) + "/resources/atlas3.plist", "fx");
    auto action = xmlLoader::load_action("Animate[1,[folder:fx::,frames:gem.png,flag.png]]");
    // The atlas is dropped from the manager before the checks, so the animation has to hold its
    // frames by itself. They were found by joining folder and name, as in "fx::gem.png".
    ImageManager::shared().pop();
    auto* animate = dynamic_cast<engine::Animate*>(action.get());
    ASSERT_NE(animate, nullptr);
    EXPECT_EQ(animate->getAnimation()->getFrames().size(), 2u);
    EXPECT_FALSE(logs.contains("cannot create animation"));
}

TEST_F(LoadAction, ActionElementsAndFiles)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<a name="x" value="DelayTime[0.5]"/>)"));
    EXPECT_FLOAT_EQ(durationOf(xmlLoader::load_action(doc.first_child())), 0.5f);
    EXPECT_FLOAT_EQ(durationOf(xmlLoader::load_action_from_file("action.xml")), 0.25f);
    // A missing file gives null, the same answer as a text that does not parse.
    EXPECT_FALSE(xmlLoader::load_action_from_file("no_such_action.xml"));
}

// Records the property ids offered to its extension.
class EnableProbe : public NodeExt_ {
public:
    // Returns true without calling the base, so the offer counts as handled and the node is not
    // changed. Overriding one overload hides the others of that name, hence the using declaration
    // below.
    bool setProperty(int id, std::string_view value) override
    {
        offered.push_back(std::to_string(id) + "=" + std::string(value));
        return true;
    }
    using NodeExt_::setProperty;
    std::vector<std::string> offered;
};

TEST_F(LoadAction, EnableAndDisableApplyTheEnabledProperty)
{
    engine::Scene* scene = runEmptyScene();
    auto probe = engine::create<EnableProbe>();
    scene->addChild(probe.get());
    probe->runAction(xmlLoader::load_action("Sequence[Disable,DelayTime[0.1],Enable]"));
    stepSeconds(0.3f);
    // Both actions go through the same property id and differ only in the value. The order shows
    // that Disable came first and Enable after the delay.
    EXPECT_EQ(probe->offered, (std::vector<std::string>{"64=no", "64=yes"}));
}

TEST_F(LoadAction, CountingText)
{
    engine::Scene* scene = runEmptyScene();
    auto label = engine::Label::create();
    scene->addChild(label.get());
    label->setString("40");

    // Without a start value it counts from the number shown.
    label->runAction(ActionText::create(1, std::nullopt, 140, true, "x", " gold"));
    // Halfway from 40 to 140 is 90. A count that started at 0 would show about 70 and fail.
    stepSeconds(0.5f);
    EXPECT_EQ(label->getString().substr(0, 1), "x");
    // Skips the "x" prefix; stoi then stops at the space before "gold".
    int shown = std::stoi(label->getString().substr(1));
    EXPECT_NEAR(shown, 90, 3);
    stepSeconds(0.6f);
    EXPECT_EQ(label->getString(), "x140 gold");

    // textFor is called directly, without running the action. The last argument picks the format:
    // false keeps decimals but drops a bare ".0", true cuts the fraction off, so 2.9 gives 2 and
    // is not rounded.
    auto floats = ActionText::create(1, 0.f, 1.f, false);
    EXPECT_EQ(floats->textFor(1.5f), "1.5");
    EXPECT_EQ(floats->textFor(2.f), "2");
    auto ints = ActionText::create(1, 0.f, 1.f, true);
    EXPECT_EQ(ints->textFor(2.9f), "2");
    // A value beyond the int range is clamped to the largest int, as converting it directly would
    // be undefined behaviour in C++.
    EXPECT_EQ(ints->textFor(1e30f), "2147483647");
}

} // namespace
