/*
 * Drives a running scene through its stack of layer groups and checks what the scene, the layers
 * and the darkening sprites look like after each push, close or reset. The main layer sits in
 * group 0; an exclusive push opens a further group and stops the one below, while a plain push
 * joins the top group. A layer is closed by detaching it from its parent, and the scene reacts to
 * that on its own. Fades and scene swaps need simulated time, so many checks come in pairs around
 * a step of frames or seconds. The last two tests run the splash sequence, which is built on the
 * same groups.
 */
#include "app/SplashScene.h"
#include "framework/SmartScene.h"

#include "engine/scene/Director.h"
#include "framework/LayerExt.h"
#include "tests/support/Headless.h"

#include <filesystem>
#include <fstream>

using engine::IntrusivePtr;
using engine::Layer;

namespace {

// Records the scene's own notifications.
class RecordingScene : public SmartScene {
public:
    // Hands the layer on to the engine's factory, so the test gets an owning pointer to the
    // derived type and can read the records below.
    static IntrusivePtr<RecordingScene> create(Layer* layer) { return engine::create<RecordingScene>(layer); }
    ~RecordingScene() override
    {
        // The flag is written through a raw pointer, so a test that sets it must keep the flag
        // alive for longer than the scene.
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
    // Both overrides keep raw pointers and do not call the base. The lists own nothing, so an
    // entry is good for comparing with a layer the test still holds, not for use on its own.
    void onLayerPushed(Layer* layer) override { pushed.push_back(layer); }
    void onLayerPoped(Layer* layer) override { poped.push_back(layer); }
    std::vector<Layer*> pushed, poped;
};

class SmartSceneTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because layers and scenes need the headless engine. A
        // failed assertion in here makes GoogleTest skip the test body, so the tests can use the
        // scene without checking it again.
        HeadlessTest::SetUp();
        main = Layer::create();
        scene = RecordingScene::create(main.get());
        ASSERT_TRUE(scene);
        engine::Director::shared().runWithScene(scene.get());
        ASSERT_TRUE(scene->isEntered());
    }

    [[nodiscard]] size_t groups() const { return scene->getGroups().size(); }
    // Needs at least one group, as back() on an empty list is undefined. Tests that go on to read
    // the group's layers therefore assert the group count first.
    [[nodiscard]] const SmartScene::Group& top() const { return scene->getGroups().back(); }
    [[nodiscard]] bool onScene(const IntrusivePtr<Layer>& layer) const { return layer->getParent() == scene.get(); }
    // Shadow sprites still attached to the scene (fading out ones included).
    [[nodiscard]] int shadowChildren() const
    {
        // Counts the scene's children by name rather than reading getShadows(), because a shadow
        // leaves that list as soon as its group closes but stays a child until its fade ends.
        int n = 0;
        for (const auto& child : scene->getChildren())
            n += child->getName() == "shadow";
        return n;
    }

    // These references keep both objects alive besides whatever the engine holds.
    // ClosedLayerOutlivingItsScene has to clear both before the scene can be destroyed.
    IntrusivePtr<Layer> main;
    IntrusivePtr<RecordingScene> scene;
};

TEST_F(SmartSceneTest, MainLayerIsGroupZero)
{
    ASSERT_EQ(groups(), 1u);
    ASSERT_EQ(top().layers.size(), 1u);
    EXPECT_EQ(top().layers.front(), main);
    EXPECT_EQ(main->getLocalZOrder(), 0);
    EXPECT_TRUE(main->isRunning());
}

TEST_F(SmartSceneTest, PushedLayerFindsItsSmartScene)
{
    auto window = LayerExt::create();
    EXPECT_EQ(window->getSmartScene(), nullptr);
    // A non-exclusive push is enough here: the lookup depends on the scene the layer hangs in, not
    // on the kind of group.
    scene->pushLayer(window.get(), true, false);
    EXPECT_EQ(window->getSmartScene(), scene.get());

    // A plain engine scene is not a SmartScene.
    auto plain = engine::Scene::create();
    auto other = LayerExt::create();
    plain->addChild(other.get());
    EXPECT_EQ(other->getSmartScene(), nullptr);
}

TEST_F(SmartSceneTest, ExclusivePushCoversTheGroupBelow)
{
    auto dialog = Layer::create();
    scene->pushLayer(dialog.get(), true);

    ASSERT_EQ(groups(), 2u);
    // Orders go up by one for each item: main layer 0, shadow 1, dialog 2. The shadow thus darkens
    // everything below the dialog but not the dialog itself.
    EXPECT_EQ(dialog->getLocalZOrder(), 2);
    EXPECT_FALSE(main->isRunning()) << "covered layers stop receiving input and updates";
    EXPECT_TRUE(dialog->isRunning());
    ASSERT_EQ(scene->pushed.size(), 1u);
    EXPECT_EQ(scene->pushed[0], dialog.get());

    ASSERT_EQ(scene->getShadows().size(), 1u);
    // This reference points into the scene's shadow list. It must not be used after the dialog
    // closes below, since closing empties that list.
    const auto& shadow = scene->getShadows().back();
    EXPECT_EQ(shadow->getName(), "shadow");
    EXPECT_EQ(shadow->getLocalZOrder(), 1);
    EXPECT_FLOAT_EQ(shadow->getScaleX(), 1366);
    EXPECT_FLOAT_EQ(shadow->getScaleY(), 768);
    // The sprite is centred on the area it covers: 1366 / 2 = 683 and 768 / 2 = 384.
    EXPECT_EQ(shadow->getPosition(), engine::Vec2(683, 384));
    EXPECT_EQ(shadow->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(shadow->getOpacity(), 0);
    // The fade starts from opacity 0, checked before any time has passed, and has reached 128
    // after 0.3 seconds.
    stepSeconds(0.3f);
    EXPECT_EQ(shadow->getOpacity(), 128);

    dialog->removeFromParent();
    EXPECT_EQ(groups(), 1u);
    EXPECT_TRUE(main->isRunning());
    ASSERT_EQ(scene->poped.size(), 1u);
    EXPECT_EQ(scene->poped[0], dialog.get());
    // The scene forgets the shadow at once, while the sprite remains a child for the length of the
    // fade out. Code that asks whether something is covered must read the list, not the children.
    EXPECT_TRUE(scene->getShadows().empty());
    EXPECT_EQ(shadowChildren(), 1) << "the shadow fades out before it goes";
    stepSeconds(0.3f);
    EXPECT_EQ(shadowChildren(), 0);
}

TEST_F(SmartSceneTest, NestedExclusivePushesStackZOrders)
{
    auto first = Layer::create(), second = Layer::create();
    // The stack becomes main 0, shadow 1, first 2, shadow 3, second 4.
    scene->pushLayer(first.get(), true);
    scene->pushLayer(second.get(), true);
    EXPECT_EQ(first->getLocalZOrder(), 2);
    EXPECT_EQ(second->getLocalZOrder(), 4);
    EXPECT_EQ(scene->getShadows().back()->getLocalZOrder(), 3);
    EXPECT_FALSE(first->isRunning());

    second->removeFromParent();
    EXPECT_EQ(groups(), 2u);
    EXPECT_TRUE(first->isRunning());
    // Closing the second layer wakes just the group directly under it. The main layer is still
    // covered by the first one and has to stay stopped.
    EXPECT_FALSE(main->isRunning());
    EXPECT_EQ(scene->getShadows().size(), 1u);
}

// Closing pops a group only when the closed layer is the last of the top
// group, and never pops group 0.
TEST_F(SmartSceneTest, ClosingLayersOfAGroup)
{
    struct Case {
        const char* name;
        bool openGroup;   // push an exclusive layer first
        bool closeSecond; // close the last pushed layer, else the one before it
        size_t groupsAfter;
    };
    const Case cases[] = {
        {"middle of group 0", false, false, 1},
        {"last of group 0", false, true, 1},
        {"middle of group 1", true, false, 2},
        {"last of group 1", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto base = Layer::create();
        // Each case gets its own scene, so groups left open by one case cannot shift the counts of
        // the next. The swap is given one frame before the scene is expected to be on stage.
        auto s = SmartScene::create(base.get());
        engine::Director::shared().replaceScene(s.get());
        stepFrames(1);
        ASSERT_TRUE(s->isEntered());
        if (c.openGroup)
            s->pushLayer(Layer::create().get(), true);
        const size_t groupsBefore = s->getGroups().size();
        // This is 1 in all four cases: the main layer in group 0, or the layer that opened group
        // 1. After the two pushes below the top group lists 3 layers.
        const size_t before = s->getGroups().back().layers.size();
        auto a = Layer::create(), b = Layer::create();
        s->pushLayer(a.get(), false);
        s->pushLayer(b.get(), false);
        ASSERT_EQ(s->getGroups().back().layers.size(), before + 2);
        // Layers of one group are also two apart, the same step as between layers of neighbouring
        // groups.
        EXPECT_EQ(b->getLocalZOrder(), a->getLocalZOrder() + 2);

        (c.closeSecond ? b : a)->removeFromParent();
        EXPECT_EQ(s->getGroups().size(), c.groupsAfter);
        // Skipped for the last of group 1, where 2 groups become 1 and the list is gone. In the
        // other cases the closed layer stays listed, so the size is still 3 and may include layers
        // that are no longer on the scene.
        if (c.groupsAfter == groupsBefore) {
            EXPECT_EQ(s->getGroups().back().layers.size(), before + 2) << "the stack is unchanged";
        }
    }
}

TEST_F(SmartSceneTest, ClosingTheMainLayerKeepsGroupZero)
{
    // The detached main layer stays listed in group 0 and no pop is reported, so the group list
    // always has a bottom entry here.
    main->removeFromParent();
    ASSERT_EQ(groups(), 1u);
    EXPECT_EQ(top().layers.front(), main);
    EXPECT_TRUE(scene->poped.empty());
}

TEST_F(SmartSceneTest, PushingNoneOrALayerWithAParentIsIgnored)
{
    scene->pushLayer(nullptr, true);
    scene->pushLayer(nullptr, true, true);
    // The main layer already hangs in this scene, so pushing it again must open no group and add
    // no shadow; the refusal is logged.
    scene->pushLayer(main.get(), true);
    EXPECT_EQ(groups(), 1u);
    EXPECT_TRUE(scene->getShadows().empty());
    EXPECT_FALSE(scene->hasPendingLayer());
    EXPECT_TRUE(logs.contains("already has a parent"));
}

TEST_F(SmartSceneTest, ShadowNotAllowed)
{
    auto shaded = Layer::create(), plain = Layer::create();
    scene->pushLayer(shaded.get(), true);
    ASSERT_EQ(scene->getShadows().size(), 1u);
    // Copied as an owning pointer, not a reference into the list, so it can be compared and read
    // after the list has changed.
    auto lowerShadow = scene->getShadows().back();

    scene->setShadowAllowed(false);
    scene->pushLayer(plain.get(), true);
    // Three groups now share one shadow, so the number of shadows cannot be worked out from the
    // number of groups. Closing a group must drop a shadow only if that group brought one.
    EXPECT_EQ(groups(), 3u) << "the group opens without a shadow";
    EXPECT_EQ(scene->getShadows().size(), 1u);

    // The covered dialog keeps its own darkening when the unshaded one closes.
    plain->removeFromParent();
    EXPECT_EQ(groups(), 2u);
    ASSERT_EQ(scene->getShadows().size(), 1u);
    EXPECT_EQ(scene->getShadows().back(), lowerShadow);
    // Longer than the 0.3 seconds of a fade, so a shadow wrongly sent fading would show a lower
    // opacity by now.
    stepSeconds(0.5f);
    EXPECT_EQ(lowerShadow->getOpacity(), 128);

    shaded->removeFromParent();
    EXPECT_TRUE(scene->getShadows().empty());
}

TEST_F(SmartSceneTest, DeferredPushWaitsForTheShadow)
{
    auto dialog = Layer::create();
    // The third argument asks the scene to hold the layer back until the darkening is complete.
    // Group 1 exists meanwhile, and the main layer is already stopped.
    scene->pushLayer(dialog.get(), true, true);
    EXPECT_FALSE(dialog->getParent()) << "not before the shadow has faded in";
    EXPECT_TRUE(scene->hasPendingLayer());
    ASSERT_EQ(groups(), 2u) << "the placeholder carries the shadow";
    ASSERT_EQ(scene->getShadows().size(), 1u);
    auto shadow = scene->getShadows().back();
    EXPECT_FALSE(main->isRunning());

    stepSeconds(0.3f);
    EXPECT_TRUE(onScene(dialog));
    EXPECT_FALSE(scene->hasPendingLayer());
    ASSERT_EQ(groups(), 2u) << "the placeholder's group is replaced by the dialog's";
    EXPECT_EQ(top().layers.front(), dialog);
    ASSERT_EQ(scene->getShadows().size(), 1u) << "the shadow stays for the new group";
    // The same sprite is handed over rather than replaced, so the screen does not darken a second
    // time when the dialog arrives.
    EXPECT_EQ(scene->getShadows().back(), shadow);
    EXPECT_EQ(shadow->getOpacity(), 128);
    EXPECT_FALSE(main->isRunning());

    // Every group pushed while the shadow was off the normal path still gets the usual treatment.
    auto next = Layer::create();
    scene->pushLayer(next.get(), true);
    EXPECT_EQ(scene->getShadows().size(), 2u);
    next->removeFromParent();

    dialog->removeFromParent();
    EXPECT_EQ(groups(), 1u);
    EXPECT_TRUE(scene->getShadows().empty());
    EXPECT_TRUE(main->isRunning());
    stepSeconds(0.3f);
    EXPECT_EQ(shadowChildren(), 0);
}

TEST_F(SmartSceneTest, DeferredPushWithoutShadowHappensAtOnce)
{
    scene->setShadowAllowed(false);
    auto dialog = Layer::create();
    // With shadows off there is no fade to wait for, so the layer must be attached within the
    // call.
    scene->pushLayer(dialog.get(), true, true);
    EXPECT_TRUE(onScene(dialog));
    EXPECT_FALSE(scene->hasPendingLayer());
    EXPECT_EQ(groups(), 2u);
    EXPECT_EQ(top().layers.front(), dialog);
}

TEST_F(SmartSceneTest, TwoDeferredPushesBothArrive)
{
    auto first = Layer::create(), second = Layer::create();
    scene->pushLayer(first.get(), true, true);
    // The second push comes while the first is still waiting. Neither may be lost, and their order
    // holds: main, first, second make 3 groups with the second on top.
    scene->pushLayer(second.get(), true, true);
    stepSeconds(0.3f);
    EXPECT_TRUE(onScene(first));
    EXPECT_TRUE(onScene(second));
    EXPECT_EQ(groups(), 3u);
    EXPECT_EQ(top().layers.front(), second);
}

TEST_F(SmartSceneTest, NonExclusiveWaitingPushHappensAtOnce)
{
    auto panel = Layer::create();
    // A push into the current group brings no shadow, so the request to wait has no effect.
    scene->pushLayer(panel.get(), false, true);
    EXPECT_TRUE(onScene(panel));
    EXPECT_EQ(groups(), 1u);
}

TEST_F(SmartSceneTest, ResetMainLayer)
{
    // Resetting to the layer that is already the main one must leave it attached.
    scene->resetMainLayer(main.get());
    EXPECT_TRUE(onScene(main));
    EXPECT_EQ(groups(), 1u);

    auto first = Layer::create(), second = Layer::create();
    scene->pushLayer(first.get(), true);
    // Builds three groups: main alone, first with an unnamed layer, and second alone. The reset
    // must detach them all, not just the top group.
    scene->pushLayer(Layer::create().get(), false);
    scene->pushLayer(second.get(), true);
    auto replacement = Layer::create();
    scene->resetMainLayer(replacement.get());
    EXPECT_FALSE(main->getParent());
    EXPECT_FALSE(first->getParent());
    EXPECT_FALSE(second->getParent());
    ASSERT_EQ(groups(), 1u);
    EXPECT_EQ(top().layers.front(), replacement);
    EXPECT_EQ(scene->getMainLayer(), replacement.get());
    EXPECT_TRUE(replacement->isRunning());
    EXPECT_TRUE(scene->getShadows().empty());
}

TEST_F(SmartSceneTest, ResetMainLayerOffStage)
{
    auto base = Layer::create();
    auto offStage = SmartScene::create(base.get());
    // The scene is never given to the director, so the reset has to shrink three groups to one
    // without the scene being on stage.
    offStage->pushLayer(Layer::create().get(), true);
    offStage->pushLayer(Layer::create().get(), true);
    auto replacement = Layer::create();
    offStage->resetMainLayer(replacement.get());
    ASSERT_EQ(offStage->getGroups().size(), 1u);
    EXPECT_EQ(offStage->getMainLayer(), replacement.get());
}

// Layers pushed before the scene runs: only the top group comes on stage.
TEST_F(SmartSceneTest, StageEntryAndExit)
{
    auto base = Layer::create(), covered = Layer::create(), dialog = Layer::create();
    auto s = SmartScene::create(base.get());
    s->pushLayer(covered.get(), true);
    s->pushLayer(dialog.get(), true);
    EXPECT_FALSE(s->isEntered());

    engine::Director::shared().replaceScene(s.get());
    stepFrames(1);
    EXPECT_TRUE(s->isEntered());
    EXPECT_FALSE(base->isRunning());
    EXPECT_FALSE(covered->isRunning());
    EXPECT_TRUE(dialog->isRunning());

    // Our own pointer keeps the old scene alive after the swap, so its groups can still be read:
    // base, covered and dialog make 3.
    engine::Director::shared().replaceScene(engine::Scene::create().get());
    stepFrames(1);
    EXPECT_FALSE(s->isEntered());
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(s->getGroups().size(), 3u) << "leaving the stage closes nothing";
}

TEST_F(SmartSceneTest, PushLayerCallbacksOfLayerFilesPushExclusively)
{
    auto opener = LayerExt::create();
    // The opener joins group 0, so the count is still 1 and the second group seen below comes from
    // the callback alone. The text after the colon is the path of the layer file to load.
    scene->pushLayer(opener.get(), false);
    kxCallback push = opener->get_callback_by_description("pushlayer:ini/layers/credits.xml");
    ASSERT_TRUE(push);
    push(nullptr);
    ASSERT_EQ(groups(), 2u);
    EXPECT_TRUE(dynamic_cast<LayerExt*>(top().layers.front().get()));
    EXPECT_EQ(scene->getShadows().size(), 1u);
}

TEST_F(SmartSceneTest, ClosedLayerOutlivingItsScene)
{
    bool sceneGone = false;
    // Must be set while the scene is still held, as the test drops its pointers further down.
    scene->destroyed = &sceneGone;
    auto dialog = Layer::create();
    scene->pushLayer(dialog.get(), true);
    auto other = engine::Scene::create();
    engine::Director::shared().replaceScene(other.get());
    stepFrames(1);
    dialog->removeFromParent();
    scene = nullptr;
    main = nullptr;
    // The frames let the engine release what it still holds. Without the assertion that follows, a
    // scene kept alive by some other reference would make the rest of the test prove nothing.
    stepFrames(2);
    ASSERT_TRUE(sceneGone) << "the scene the layer was pushed on must really be gone";
    EXPECT_EQ(dialog->getParent(), nullptr);

    // The layer's exit callback must not reach the destroyed scene (ASan sees it if it does),
    // and in a plain scene it leaves the holder as it was.
    other->addChild(dialog.get());
    ASSERT_TRUE(dialog->isRunning());
    dialog->removeFromParent();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_TRUE(other->isRunning());
}

class SplashSceneTest : public sw_test::HeadlessTest {
protected:
    // Unreadable pictures are enough: the sequence depends on the files existing.
    void makeSplashes(int count)
    {
        // Numbering starts at 1, so two pictures are splash1.jpg and splash2.jpg. Each temporary
        // stream closes at the end of its statement, which puts the file on disk before a scene
        // looks for it.
        for (int i = 1; i <= count; ++i)
            std::ofstream(writableDir() + "splash" + std::to_string(i) + ".jpg") << "not a picture";
    }
    // Drops the last character, the separator that lets makeSplashes() append file names directly.
    [[nodiscard]] std::string folder() const { return writableDir().substr(0, writableDir().size() - 1); }
};

TEST_F(SplashSceneTest, ShowsEachPictureThenContinues)
{
    makeSplashes(2);
    int continued = 0;
    auto scene = SplashScene::create(folder(), [&] { ++continued; });
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->getSplashCount(), 2u);
    engine::Director::shared().runWithScene(scene.get());

    // The checks fall at 2, 4.2, 8.4 and 10.4 seconds: first picture fully visible, second one up,
    // sequence over, and still just one continuation.
    stepSeconds(2);
    ASSERT_EQ(scene->getGroups().size(), 2u);
    EXPECT_EQ(scene->getGroups().back().layers.front()->getOpacity(), 255);
    stepSeconds(2.2f);
    // The picture on display is still counted, so the count is 1 while the second of two is up.
    EXPECT_EQ(scene->getSplashCount(), 1u);
    EXPECT_EQ(scene->getGroups().size(), 2u) << "the second picture is up";
    EXPECT_EQ(continued, 0);
    stepSeconds(4.2f);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(scene->getGroups().size(), 1u);
    stepSeconds(2);
    EXPECT_EQ(continued, 1);

    // The continuation has run: later windows of the scene do not run it again.
    auto window = Layer::create();
    scene->pushLayer(window.get(), true);
    window->removeFromParent();
    EXPECT_EQ(continued, 1);
}

TEST_F(SplashSceneTest, EmptyFolderShowsNothingUntilAWindowCloses)
{
    int continued = 0;
    auto scene = SplashScene::create(folder(), [&] { ++continued; });
    ASSERT_TRUE(scene);
    engine::Director::shared().runWithScene(scene.get());
    // Well past the time one picture takes, so an empty folder is shown not to continue by itself.
    stepSeconds(5);
    EXPECT_EQ(scene->getSplashCount(), 0u);
    EXPECT_EQ(scene->getGroups().size(), 1u);
    EXPECT_EQ(continued, 0);

    // Nothing to show: the first window that closes moves on, once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto window = Layer::create();
        scene->pushLayer(window.get(), true);
        window->removeFromParent();
        // Round 0 raises the count from 0 to 1 and round 1 must leave it there, hence the same
        // number in both.
        EXPECT_EQ(continued, 1);
    }
}

} // namespace
