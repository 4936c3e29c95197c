/*
 * Runs the events that XML lists attach to a node and checks their effect on the target, or the
 * log line when a target or an action cannot be found. Many tests build a context with
 * contextWith(), start its "go" list through runEvent and, where time matters, step the engine by
 * hand before looking at the result. Sound, scene and statistics requests leave through static
 * hooks, which the tests fill with recording lambdas. Those hooks outlive a single test, so the
 * fixture has to empty them after each one.
 */
#include "framework/Events.h"

#include "engine/actions/ActionInterval.h"
#include "engine/nodes/MenuItem.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/LayerExt.h"
#include "framework/NodeExt_.h"
#include "framework/SoundPlayer.h"
#include "framework/xmlLoader.h"
#include "tests/support/Headless.h"
#include "tests/support/LoaderTest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::IntrusivePtr;

namespace {


class EventsTest : public sw_test::LoaderTest {
protected:
    EventsTest() : LoaderTest("nodeext") {}
    // The hooks hold lambdas that capture the fixture or a test's locals by reference, so one left
    // in place would reach dead objects when a later test triggers it. They are cleared before the
    // base teardown, so nothing that runs there can call them either.
    void TearDown() override
    {
        SoundPlayer::playEffect = nullptr;
        SoundPlayer::stopEffect = nullptr;
        EventScene::GetScene = nullptr;
        EventStatisticAccumulate::Accumulate = nullptr;
        LoaderTest::TearDown();
    }

    // An extension whose "go" list holds the events of the given XML.
    IntrusivePtr<NodeExt_> contextWith(const char* eventsXml)
    {
        std::string text = std::string("<events><list name=\"go\">") + eventsXml + "</list></events>";
        // The document is shared by all calls, so a new call invalidates the XML nodes of the
        // previous one. SceneStack calls this three times and therefore runs each context before
        // it builds the next.
        m_doc.reset();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns something.
        EXPECT_TRUE(m_doc.load_string(text.c_str())) << text;
        auto context = NodeExt_::create();
        context->setName("ctx");
        context->loadEvents(m_doc.first_child());
        return context;
    }

    // Sound hooks that record what plays and what stops.
    void recordSounds()
    {
        // A fresh id per play keeps two plays of the same sound apart, which
        // EveryLoopedPlayIsStopped depends on. A looped play is written down with a suffix, so
        // "rain.mp3" becomes "rain.mp3:looped"; the float argument is ignored.
        SoundPlayer::playEffect = [this](const std::string& sound, bool looped, float) {
            playing.insert(++lastId);
            played.push_back(sound + (looped ? ":looped" : ""));
            return lastId;
        };
        // Only the id is dropped here; the entry in played stays, so a test can still see that the
        // sound had started.
        SoundPlayer::stopEffect = [this](int id) { playing.erase(id); };
    }

    // Ids started and not yet stopped. Empty means that each play recorded so far got its own stop
    // call.
    std::set<int> playing;
    std::vector<std::string> played;
    // Incremented before use, so the first play gets 1 and 0 is never handed out.
    int lastId = 0;

private:
    // A member, not a local, so that the parsed tree lives on after contextWith() returns.
    pugi::xml_document m_doc;
};

TEST_F(EventsTest, LoadEventAppliesExpandedAttributes)
{
    // The macro has to exist before load_event, since the attribute is expanded while loading:
    // "##snd##" is already "button.mp3" when getParam is asked.
    xmlLoader::macros::set("snd", "button.mp3");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<playsound sound="##snd##" looped="yes" duration="2.5" target="a/b"
                                   targettags="1,2"/>)"));
    auto event = xmlLoader::load_event(doc.first_child());
    ASSERT_TRUE(event);
    EXPECT_TRUE(dynamic_cast<EventPlaySound*>(event.get()));
    EXPECT_EQ(event->getParam("sound"), "button.mp3");
    EXPECT_EQ(event->getParam("looped"), "yes");
    EXPECT_EQ(event->getParam("duration"), "2.5");
    EXPECT_EQ(event->getPathToTarget(), "a/b");
    // An unknown parameter reads as an empty string, so a caller cannot tell it from one that was
    // set to empty.
    EXPECT_EQ(event->getParam("nonsense"), "");
    // Further tags are appended.
    event->setParam("targettags", "3");
    EXPECT_EQ(event->getTagsToTarget(), (std::vector<int>{1, 2, 3}));
}

TEST_F(EventsTest, CreateByName)
{
    struct Case {
        const char* name;
        bool event;
    };
    // The last two names must give null: "node" is a type that createnode accepts for its
    // children, but it is no event, and "nosuchevent" is not known at all.
    for (Case c : {Case{"runaction", true}, Case{"stopaction", true}, Case{"stopallaction", true},
                   Case{"setproperty", true}, Case{"scenestack", true}, Case{"createnode", true},
                   Case{"statistic_accumulate", true}, Case{"action", true}, Case{"node", false},
                   Case{"nosuchevent", false}}) {
        EXPECT_EQ(EventBase::create(c.name) != nullptr, c.event) << c.name;
    }
    // Both names lead to an event with a "state" parameter that create() has already filled in,
    // before any XML attribute is read.
    EXPECT_EQ(EventBase::create("runaction")->getParam("state"), "run");
    EXPECT_EQ(EventBase::create("stopaction")->getParam("state"), "stop");
}

TEST_F(EventsTest, RunAndStopACopyOfTheNamedAction)
{
    engine::Scene* scene = runEmptyScene();
    auto context = contextWith(R"(<runaction action="move"/><runaction action="move" target="child"/>)");
    auto child = engine::Node::create();
    child->setName("child");
    context->addChild(child.get());
    scene->addChild(context.get());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<actions><a name="move" value="MoveBy[1,100,0]"/></actions>)"));
    // The actions are loaded after the events that name them. This works because the name is
    // looked up when the event runs, not when it is loaded.
    context->loadActions(doc.first_child());

    context->runEvent("go");
    // Half of a one second move by 100 gives 50; the tolerance of 3 allows for the frame steps.
    stepSeconds(0.5f);
    // Both copies run at once, each from its own start.
    EXPECT_NEAR(context->getPositionX(), 50, 3);
    EXPECT_NEAR(child->getPositionX(), 50, 3);
    // The stored action is a template and never gets a target itself. Running it directly would
    // tie one object to two nodes.
    EXPECT_EQ(context->getAction("move")->getTarget(), nullptr);

    auto stop = EventBase::create("stopaction");
    stop->setParam("action", "move");
    // No target is set, so the stop applies to the context alone. Its copy stays near 50, while
    // the child's copy goes on to about 100.
    stop->execute(context.get());
    stepSeconds(0.5f);
    EXPECT_NEAR(context->getPositionX(), 50, 3);
    EXPECT_EQ(context->getNumberOfRunningActions(), 0u);
    EXPECT_GT(child->getPositionX(), 95);
}

TEST_F(EventsTest, MissingActionOrTargetIsLogged)
{
    // The first event fails on its action and the second on its target. Both messages are
    // expected, so a failing event must not end the list.
    auto context = contextWith(R"(<runaction action="absent"/><runaction action="absent" target="nobody"/>)");
    context->runEvent("go");
    EXPECT_TRUE(logs.contains("EventAction::execute: cannot find action. context: [ctx], action name: [absent]"));
    EXPECT_TRUE(logs.contains("EventAction::execute: cannot find target. context: [ctx], path: [nobody]"));
    EXPECT_EQ(context->getNumberOfRunningActions(), 0u);
}

TEST_F(EventsTest, BrokenFileLoadsTheRest)
{
    runEmptyScene();
    auto layer = xmlLoader::load_node<LayerExt>("broken.xml");
    ASSERT_TRUE(layer);
    // An action that could not be parsed is not stored, and getAction answers null for it just as
    // for a name that was never there.
    EXPECT_FALSE(layer->getAction("bad"));
    EXPECT_FALSE(layer->getAction("unknown"));
    EXPECT_TRUE(layer->getAction("good"));
    EXPECT_TRUE(logs.contains("unbalanced brackets"));
    EXPECT_TRUE(logs.contains("unknown action [Wobble]"));
    EXPECT_TRUE(logs.contains("nosuchevent"));

    engine::Node* mark = layer->getChildByName("mark");
    ASSERT_TRUE(mark);
    layer->runEvent("go");
    EXPECT_TRUE(logs.contains("cannot find target. context: [broken], path: [missing]"));
    EXPECT_TRUE(logs.contains("cannot find action. context: [broken], action name: [absent]"));
    // The events that fail in this list do not keep the working one from starting its action on
    // the mark.
    EXPECT_EQ(mark->getNumberOfRunningActions(), 1u);
}

TEST_F(EventsTest, StopAllActionsOfTheTarget)
{
    engine::Scene* scene = runEmptyScene();
    auto context = contextWith(R"(<stopallaction/>)");
    scene->addChild(context.get());
    // Two actions of different kinds, so that an event which stopped just one of them would leave
    // a count of 1.
    context->runAction(engine::MoveBy::create(1, engine::Vec2(10, 0)));
    context->runAction(engine::RotateBy::create(1, 90));
    context->runEvent("go");
    EXPECT_EQ(context->getNumberOfRunningActions(), 0u);
}

TEST_F(EventsTest, SetPropertyByIdAndByName)
{
    // The first event uses a built-in property and sets it on the child directly. The second has
    // no target and a name that only the context's property links know, so the context has to
    // forward it.
    auto context = contextWith(R"(<setproperty property="pos" value="3x4" target="child"/>
                                  <setproperty property="caption" value="no"/>)");
    auto child = engine::Node::create();
    child->setName("child");
    context->addChild(child.get());
    pugi::xml_document doc;
    // Links "caption" on the context to "visible" on the child, which turns the value "no" into a
    // hidden child.
    ASSERT_TRUE(doc.load_string(R"(<propertylinks><l name="caption" target="child" property="visible"/></propertylinks>)"));
    context->loadPropertyLinks(doc.first_child());

    context->runEvent("go");
    EXPECT_EQ(child->getPosition(), engine::Vec2(3, 4));
    // The name without an id reaches the context's extension.
    EXPECT_FALSE(child->isVisible());
}

TEST_F(EventsTest, CreateNodeAddsAHeldNodeOnce)
{
    // The two kinds of content behave differently on repeated runs. The inline node is built once
    // and kept by the event, so a second run adds no other, while the file is loaded anew each
    // time. Two runs thus give one "held" and two "spawned".
    auto context = contextWith(R"(<createnode additionalzorder="100" posinfo_offset="10x20">
                                    <node type="node" name="held" pos="1x2"/>
                                    <path file="spawned.xml"/>
                                  </createnode>)");
    context->setPosition(100, 200);

    context->runEvent("go");
    context->runEvent("go");
    size_t held = 0, spawned = 0;
    for (auto& child : context->getChildren()) {
        held += child->getName() == "held";
        spawned += child->getName() == "spawned";
    }
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(spawned, 2u);

    engine::Node* node = context->getChildByName("held");
    ASSERT_TRUE(node);
    // Context position + offset + the node's own position; lower nodes in front.
    EXPECT_EQ(node->getPosition(), engine::Vec2(111, 222));
    EXPECT_EQ(node->getLocalZOrder(), 100 - 222);

    // Placed again after removal, it starts from its own position, not the last one.
    node->removeFromParent();
    context->runEvent("go");
    EXPECT_EQ(node->getPosition(), engine::Vec2(111, 222));
}

TEST_F(EventsTest, CreatedFileResolvesCallbacksThroughTheContext)
{
    std::vector<std::string> heard;
    EventStatisticAccumulate::Accumulate = [&](const std::string& event, const ParamCollection&, bool) {
        heard.push_back(event);
    };
    engine::Scene* scene = runEmptyScene();
    // The context is a LayerExt here, so contextWith() cannot be used and the events are loaded by
    // hand.
    auto context = LayerExt::create();
    scene->addChild(context.get());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<events>
        <list name="go"><createnode><path file="spawned_button.xml"/></createnode></list>
        <list name="disappearance"><statistic_accumulate event="closing"/></list></events>)"));
    context->loadEvents(doc.first_child());

    // The button's "close" is the context's word: only the context can answer it.
    context->runEvent("go");
    auto* button = dynamic_cast<engine::MenuItem*>(context->getChildByPath("holder/button"));
    ASSERT_TRUE(button);
    // The press travels from the button's "close" to the context, which runs its "disappearance"
    // list, whose event then reaches the hook with "closing".
    button->activate();
    EXPECT_EQ(heard, std::vector<std::string>{"closing"});
}

TEST_F(EventsTest, CreateNodeAtAnOffset)
{
    auto context = contextWith(R"(<createnode posinfo_method="offset" posinfo_offset="10x20" target="missing">
                                    <node type="node" name="a"/></createnode>
                                  <createnode posinfo_method="offset" posinfo_offset="10x20">
                                    <nodes><node type="node" name="b" pos="50x50"/></nodes></createnode>)");
    context->setPosition(100, 200);
    context->runEvent("go");
    // The event with the missing target adds nothing, not even to the context as a fallback, so
    // "b" is the only child.
    ASSERT_EQ(context->getChildrenCount(), 1u);
    engine::Node* b = context->getChildByName("b");
    ASSERT_TRUE(b);
    // With the "offset" method the offset alone decides: neither the context's 100, 200 nor the
    // node's own 50, 50 is added. Without an additional z order the result is 0 - 20.
    EXPECT_EQ(b->getPosition(), engine::Vec2(10, 20));
    EXPECT_EQ(b->getLocalZOrder(), -20);
}

TEST_F(EventsTest, LoopedSoundStopsAfterItsDuration)
{
    recordSounds();
    runEmptyScene();
    auto context = contextWith(R"(<playsound sound="rain.mp3" looped="yes" duration="2" predelay="1"/>)");
    context->runEvent("go");
    // The checks fall at 0.9, 1.1, 2.9 and 3.2 seconds, on both sides of the start at 1 and the
    // stop at 1 + 2 = 3. The context is never added to the scene, so the timing must not depend on
    // it being on stage.
    stepSeconds(0.9f);
    EXPECT_TRUE(played.empty());
    stepSeconds(0.2f);
    EXPECT_EQ(played, std::vector<std::string>{"rain.mp3:looped"});
    stepSeconds(1.8f);
    EXPECT_EQ(playing.size(), 1u);
    stepSeconds(0.3f);
    EXPECT_TRUE(playing.empty());
}

TEST_F(EventsTest, EveryLoopedPlayIsStopped)
{
    recordSounds();
    runEmptyScene();
    auto context = contextWith(R"(<playsound sound="rain.mp3" looped="yes" duration="1"/>)");
    context->runEvent("go");
    stepSeconds(0.5f);
    context->runEvent("go");
    EXPECT_EQ(playing.size(), 2u);
    // The plays start at 0 and 0.5 and are due to stop at 1 and 1.5; this step ends at 1.7. An
    // event that remembered only its latest id would leave the first loop playing.
    stepSeconds(1.2f);
    EXPECT_TRUE(playing.empty());
}

TEST_F(EventsTest, PlaySoundOutlivesItsList)
{
    recordSounds();
    runEmptyScene();
    auto context = contextWith(R"(<playsound sound="late.mp3" predelay="0.5"/>)");
    context->runEvent("go");
    // A second run while the first is still waiting does not play twice.
    context->runEvent("go");
    // Drops the test's reference while the sound is still waiting, so the pending play has to keep
    // alive whatever it needs.
    context.reset();
    stepSeconds(0.7f);
    EXPECT_EQ(played, std::vector<std::string>{"late.mp3"});
}

TEST_F(EventsTest, SceneStack)
{
    engine::Scene* first = runEmptyScene();
    auto second = engine::Scene::create();
    std::vector<std::string> asked;
    // Returns null for any name but "second", which a push has to survive without changing the
    // running scene.
    EventScene::GetScene = [&](const std::string& name) -> IntrusivePtr<engine::Scene> {
        asked.push_back(name);
        return name == "second" ? second : nullptr;
    };
    auto context = contextWith(R"(<scenestack action="push" scene="unknown"/>
                                  <scenestack action="jump" scene="second"/>)");
    context->runEvent("go");
    stepFrames(1);
    EXPECT_EQ(engine::Director::shared().getRunningScene(), first);
    // "jump" is no known stack action, so the hook is not even asked for its scene.
    EXPECT_EQ(asked, std::vector<std::string>{"unknown"});

    auto push = contextWith(R"(<scenestack action="push" scene="second"/>)");
    push->runEvent("go");
    stepFrames(1);
    EXPECT_EQ(engine::Director::shared().getRunningScene(), second.get());
    // The push leaves the first scene underneath, which is why the pop below can return to it.
    EXPECT_EQ(engine::Director::shared().getSceneCount(), 2u);

    auto pop = contextWith(R"(<scenestack action="pop"/>)");
    pop->runEvent("go");
    stepFrames(1);
    EXPECT_EQ(engine::Director::shared().getRunningScene(), first);
}

TEST_F(EventsTest, StatisticHandOver)
{
    std::string event;
    ParamCollection params;
    bool push = false;
    // Copies the arguments, because the references are only sure to be valid during the call. The
    // flag starts as false, so the final check cannot pass by default.
    EventStatisticAccumulate::Accumulate = [&](const std::string& e, const ParamCollection& p, bool flag) {
        event = e;
        params = p;
        push = flag;
    };
    auto context = contextWith(R"(<statistic_accumulate event="shop" params="item:sword,price:10" push="yes"/>)");
    context->runEvent("go");
    EXPECT_EQ(event, "shop");
    // The attribute is split at commas into entries and at the colon into name and value.
    EXPECT_EQ(params.get("item"), "sword");
    EXPECT_EQ(params.get("price"), "10");
    EXPECT_TRUE(push);
}

} // namespace
