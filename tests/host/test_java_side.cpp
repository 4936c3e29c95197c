// The desktop's Java side behind the game's own calls: rewarded videos played
// as the bonus break, analytics lines, notifications, and the local and test
// stores with the crediting of what was bought.
#include "battle/score/ScoreCounter.h"
#include "economy/Bank.h"
#include "engine/input/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/platform/JavaBridge.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/DialogConfirm.h"
#include "framework/LayerExt.h"
#include "framework/SmartScene.h"
#include "host/JavaSide.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "services/JavaBind.h"
#include "services/RewardedVideo.h"
#include "services/ServicePlugin.h"
#include "services/inapp.h"
#include "services/kxStatistic.h"
#include "progress/store/SaveWriter.h"
#include "tests/support/Headless.h"
#include "tests/support/JsonLine.h"
#include "tests/support/Touches.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {
namespace fs = std::filesystem;

const std::string kGold1 = "org.stonewatch.app.gold1";
// Has to agree with what the game credits for the pack above; the purchase tests compare the
// player's crystals with it.
constexpr int kGold1Crystals = 100;

// Holds one JavaSide at a time and plays launches of the game with it: dropping it, resetting the
// state in memory and making another over the same writable directory stands for quitting and
// starting again.
class JavaSideTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // These objects are shared by the whole process, so each test clears what an earlier one
        // may have left in them.
        __userdata::reset();
        ScoreCounter::shared().clear();
        inapp::reset();
        kxStatistic::shared().clear();
        ServicePlugin::shared().clearRouting();
        // Videos and statistics get a service here, interstitials none. The analytics test relies
        // on that for its first banner call.
        ServicePlugin::shared()
            .use(ServicePlugin::rewardedVideo, ServicePlugin::appodeal)
            .use(ServicePlugin::statistic, ServicePlugin::flurry);
        scene = runEmptyScene();
    }
    void TearDown() override
    {
        // The Java side goes first, and two more frames then run what may still be queued while
        // the scene and the engine are there.
        side.reset();
        stepFrames(2);
        ServicePlugin::shared().clearRouting();
        HeadlessTest::TearDown();
        __userdata::reset();
    }

    void start(host::JavaSideOptions options = {})
    {
        // Reset before the new one is made: a plain assignment would build the new object first
        // and destroy the old one after it, so the two would overlap.
        side.reset();
        // Overrides whatever directory the caller set, so launches within a test find each other's
        // files.
        options.dataDir = writableDir();
        side = std::make_unique<host::JavaSide>(options);
    }
    void play()
    {
        // Each answer is appended, so comparing the whole vector shows a missing answer and a
        // repeated one alike.
        RewardedVideo::get().play("chest", [this](bool watched) { results.push_back(watched); });
    }
    // The next launch: what the files hold, read again.
    void relaunch(host::JavaSideOptions options)
    {
        side.reset();
        inapp::reset();
        __userdata::reset();
        ScoreCounter::shared().clear();
        start(options);
    }
    // A launch with no purchase held, no credit marked and no crystals, all on
    // disk: the first launch of a player who has bought nothing.
    void relaunchWithNothingBought(host::JavaSideOptions options)
    {
        // The store file's path is asked of the running Java side, so the launch comes before the
        // removal.
        relaunch(options);
        std::error_code ec;
        fs::remove(side->testStorePath(), ec);
        UserData::shared().clear();
        ScoreCounter::shared().setMoney(kScoreCrystals, 0, true);
        UserData::shared().save();
        // Waits until the cleared state is on disk; otherwise a late write could land on top of
        // what the test does next.
        atomic_file::finishWrites();
    }
    // A line that does not parse fails the test but does not stop the reading, so the good lines
    // are still returned. A missing file yields an empty list.
    [[nodiscard]] std::vector<std::map<std::string, std::string>> analyticsLines() const
    {
        std::vector<std::map<std::string, std::string>> lines;
        std::ifstream in(side->analyticsPath());
        for (std::string line; std::getline(in, line);) {
            auto object = sw_test::parseJsonObject(line);
            EXPECT_TRUE(object) << "not JSON: " << line;
            if (object)
                lines.push_back(*object);
        }
        return lines;
    }

    // Not owned here. The Director runs the scene, and a test that replaces it must not use this
    // pointer afterwards.
    engine::Scene* scene = nullptr;
    std::unique_ptr<host::JavaSide> side;
    std::vector<bool> results;
};

TEST_F(JavaSideTest, AWaitedOutBonusBreakPaysTheVideoOnceOnALaterFrame)
{
    std::vector<bool> told;
    // The listener writes into a local vector, so it is removed under the same key, 1, before the
    // test ends.
    ServicePlugin::shared().videoAvailabilityChanged.add(1, [&](bool available) { told.push_back(available); });
    start({.videoSeconds = 2});
    stepFrames(3);
    EXPECT_EQ(told, std::vector<bool>{true}) << "the offers hear a video is there";
    EXPECT_EQ(ServicePlugin::shared().getVideoRewardAmound(), 1);
    // The battle's fast mode does not shorten the wait.
    for (float timeScale : {1.0f, 2.5f}) {
        SCOPED_TRACE(timeScale);
        results.clear();
        // At 2.5 a wait measured in game time would be over after 0.8 seconds, well before the 1.9
        // checked below.
        engine::Director::shared().getScheduler().setTimeScale(timeScale);
        ASSERT_TRUE(RewardedVideo::get().isAvailable());
        play();
        stepFrames(1);
        ASSERT_NE(side->bonusBreak(), nullptr);
        EXPECT_EQ(side->bonusBreak()->getParent(), scene);
        EXPECT_FALSE(RewardedVideo::get().isAvailable()) << "one break at a time";
        // Just short of the 2 seconds asked for; the next 0.3 carries the wait past them.
        stepSeconds(1.9f);
        EXPECT_TRUE(results.empty());
        stepSeconds(0.3f);
        EXPECT_EQ(side->bonusBreak(), nullptr);
        // The extra frames give a second payment time to show. The vector must still hold a single
        // true.
        stepFrames(30);
        EXPECT_EQ(results, std::vector<bool>{true});
        EXPECT_TRUE(RewardedVideo::get().isAvailable());
    }
    // The scheduler is shared, so a scale left here would speed up later tests.
    engine::Director::shared().getScheduler().setTimeScale(1);
    ServicePlugin::shared().videoAvailabilityChanged.remove(1);
    // One true from the start, then a false and a true for each of the two breaks: five in all.
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false, true})) << "gone while a break shows, back after it";
}

TEST_F(JavaSideTest, SkippingTheBreakIsAFailedFinishAndTheGameBeneathHearsNothing)
{
    struct Case {
        const char* name;
        std::function<void(host::BonusBreak&)> skip;
    };
    // Replacing the scene comes last because the game's touch listener hangs on the scene it takes
    // away.
    const Case cases[] = {
        {"the skip button", [](host::BonusBreak& card) { sw_test::tap(card.skipButtonRect().origin + engine::Vec2(20, 20)); }},
        {"the Back key",
         [](host::BonusBreak&) { engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(engine::KeyCode::Back, true); }},
        {"the scene going away", [](host::BonusBreak&) { engine::Director::shared().replaceScene(engine::Scene::create().get()); }},
    };
    int gameTouches = 0;
    int gameKeys = 0;
    auto touches = engine::EventListenerTouchOneByOne::create();
    // The comma counts the touch and then returns true, as a game that claims every touch would.
    touches->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++gameTouches, true; };
    auto keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [&](engine::KeyCode, engine::Event*) { ++gameKeys; };
    auto& events = engine::Director::shared().getEventDispatcher();
    events.addEventListenerWithSceneGraphPriority(touches.get(), scene);
    // The key listener has a fixed priority and is not tied to the scene, so the card has to stop
    // the Back key before this one hears it.
    events.addEventListenerWithFixedPriority(keys.get(), 1);
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        play();
        stepFrames(1);
        ASSERT_NE(side->bonusBreak(), nullptr);
        // This tap must neither reach the game nor end the break: the skip on the next line still
        // needs the card.
        sw_test::tap(engine::Vec2(30, 30)); // beside the card
        c.skip(*side->bonusBreak());
        stepFrames(3);
        EXPECT_EQ(side->bonusBreak(), nullptr);
        EXPECT_EQ(results, std::vector<bool>{false});
    }
    EXPECT_EQ(gameTouches, 0);
    EXPECT_EQ(gameKeys, 0);
    events.removeEventListener(touches.get());
    events.removeEventListener(keys.get());
}

TEST_F(JavaSideTest, WithVideosTurnedOffEveryOfferIsHiddenAndACallerStillGetsItsFailedFinish)
{
    struct Case {
        const char* name;
        bool flag;
        bool setting;
    };
    // Either switch alone is enough to turn the videos off, so each case leaves the other one on.
    const Case cases[] = {{"--no-videos", false, true}, {"the setting", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        // Written before the start, so the new Java side finds it already set.
        UserData::shared().commondata_write(host::JavaSide::kVideosSetting, c.setting);
        start({.videos = c.flag});
        EXPECT_FALSE(RewardedVideo::get().isAvailable());
        // Called although nothing is on offer: a caller waiting for its answer must get a false
        // and not be left hanging.
        play();
        stepFrames(3);
        EXPECT_EQ(side->bonusBreak(), nullptr);
        EXPECT_EQ(results, std::vector<bool>{false});
    }
}

TEST_F(JavaSideTest, EventsAreAppendedAsJsonLinesUnlessTheSettingTurnsThemOff)
{
    start();
    // A comma separates the parameters, so a comma inside a value travels as \x01 and comes back
    // as "a,b". The literal is split because \x01b would be read as one longer hex escape.
    kxStatistic::shared().send("quest_award", ParamCollection("quest:first \"step\",note:a\x01" "b"));
    // No service is routed for interstitials yet, so this call leaves no line. Only the one after
    // the routing does, which makes two lines with the award.
    ServicePlugin::shared().showInterstitialBanner();
    ServicePlugin::shared().use(ServicePlugin::interstitial, ServicePlugin::appodeal);
    ServicePlugin::shared().showInterstitialBanner();
    auto lines = analyticsLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("event"), "quest_award");
    EXPECT_EQ(lines[0].at("quest"), "first \"step\"");
    EXPECT_EQ(lines[0].at("note"), "a,b");
    EXPECT_EQ(lines[1].at("event"), "ad_interstitial");
    EXPECT_EQ(lines[1].at("successful"), "0") << "desktop shows no interstitials, and says so";

    // Changed while the Java side is running: the setting counts from the next event on, without a
    // restart.
    UserData::shared().commondata_write(host::JavaSide::kAnalyticsSetting, false);
    kxStatistic::shared().send("quest_award", ParamCollection("quest:second"));
    EXPECT_EQ(analyticsLines().size(), 2u);
}

TEST_F(JavaSideTest, NotificationsAreRecordedAndCancelled)
{
    start();
    ServicePlugin& plugin = ServicePlugin::shared();
    plugin.createAppNotification("chest_ready", 600);
    plugin.createAppNotification("daily", 3600, 7);
    // The same id, 7, replaces the earlier "daily". With "chest_ready" cancelled by name, one of
    // the three is left.
    plugin.createAppNotification("daily_again", 7200, 7);
    plugin.cancelAppNotification(std::string("chest_ready"));
    ASSERT_EQ(side->notifications().size(), 1u);
    EXPECT_EQ(side->notifications()[0].name, "daily_again");
    plugin.cancelAppNotification(7);
    EXPECT_TRUE(side->notifications().empty());
}

TEST_F(JavaSideTest, TheLocalStoreQuotesItsCatalogueAndSellsNothing)
{
    start();
    std::vector<inapp::SkuDetails> details;
    std::vector<inapp::PurchaseResult> bought;
    inapp::details(kGold1, [&](const inapp::SkuDetails& d) { details.push_back(d); });
    // A product outside the catalogue is answered too, with a failure, so a shop waiting for a
    // price is not left without a reply.
    inapp::details("org.stonewatch.app.nothing", [&](const inapp::SkuDetails& d) { details.push_back(d); });
    inapp::purchase(kGold1, [&](const inapp::PurchaseResult& r) { bought.push_back(r); });
    stepFrames(3);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].result, inapp::Result::Success);
    EXPECT_FLOAT_EQ(details[0].price, 0.99f);
    EXPECT_EQ(details[1].result, inapp::Result::Failure);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].result, inapp::Result::Failure);
    EXPECT_EQ(bought[0].text, "not available in this edition");
    EXPECT_TRUE(inapp::loadNotConsumedProducts().empty());
}

TEST_F(JavaSideTest, ATestStorePurchaseIsCreditedAndConsumedAndNotCreditedAgainAtTheNextLaunch)
{
    const host::JavaSideOptions store{.testStore = true};
    start(store);
    std::vector<inapp::PurchaseResult> bought;
    // The store only reports the purchase. Dispatching it is what credits the crystals and then
    // has the product consumed.
    inapp::purchase(kGold1, [&](const inapp::PurchaseResult& r) {
        bought.push_back(r);
        Bank::dispatchPurchase(r, true);
    });
    stepFrames(3);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].result, inapp::Result::Success);
    EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
    EXPECT_TRUE(inapp::loadNotConsumedProducts().empty()) << "consumed once credited";

    relaunch(store);
    // An empty string means that nothing was owed. The crystals were read back from disk, so 100
    // and not 200 shows that the pack was paid out once.
    EXPECT_EQ(Bank::creditNotConsumed(), "");
    EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
    EXPECT_EQ(analyticsLines().back().at("event"), "store_purchase");
}

// The store or the disk lets the purchase down after its credit: whatever the
// next launch finds, the pack ends credited exactly once.
TEST_F(JavaSideTest, AFailedConsumeOrSaveNeitherLosesAPackNorCreditsItTwice)
{
    // The name under which a save writes its new file. A directory standing there makes the save
    // fail without touching the old one.
    const fs::path blocker = fs::path(writableDir()) / "sd.dat.tmp";
    struct Case {
        const char* name;
        bool consumeFails;
        bool saveFails;
        const char* restored; // what the next launch credits
    };
    const Case cases[] = {
        {"the store's consume fails", true, false, ""},
        {"the save before the consume fails", false, true, "org.stonewatch.app.gold1"},
    };
    const host::JavaSideOptions store{.testStore = true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunchWithNothingBought(store);
        // Replaces the store's consume with one that does nothing. It has to follow the relaunch
        // above, and the relaunch further down puts the working one back.
        if (c.consumeFails)
            engine::java::registerStaticMethod(JavaBind::classPathOf(kJavaPackage, "InApps"), "consume",
                                               "(Ljava/lang/String;)V",
                                               [](const engine::java::Args&) -> engine::java::Value { return {}; });
        if (c.saveFails) {
            // A directory where the save's new file goes: every save fails.
            fs::create_directories(blocker / "x");
        }
        inapp::purchase(kGold1, [](const inapp::PurchaseResult& r) { Bank::dispatchPurchase(r, true); });
        stepFrames(3);
        atomic_file::finishWrites();
        EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
        // Held in both cases: either the consume had no effect, or the credit could not be saved,
        // and a purchase must not be consumed before its credit is on disk.
        EXPECT_EQ(inapp::loadNotConsumedProducts(), std::vector<std::string>{kGold1}) << "still held";
        std::error_code ec;
        // Cleared before the next launch, so its saves can succeed. The error code keeps the case
        // that made no directory from throwing.
        fs::remove_all(blocker, ec);

        relaunch(store);
        // If the consume failed, the saved mark says credited, so the product is just consumed and
        // nothing is returned. If the save failed, the disk holds neither mark nor crystals, so
        // the pack is credited again, from 0 to 100.
        EXPECT_EQ(Bank::creditNotConsumed(), c.restored);
        EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
        EXPECT_TRUE(inapp::loadNotConsumedProducts().empty());
        relaunch(store);
        EXPECT_EQ(Bank::creditNotConsumed(), "");
        EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
        // A mark left behind would make a later purchase of the same pack look already paid out.
        EXPECT_FALSE(UserData::shared().get<bool>(Bank::creditedKey(kGold1), false)) << "cleared once gone";
    }
}

TEST_F(JavaSideTest, APurchaseCreditedAtLaunchIsAnnouncedOverTheFirstScreen)
{
    // Puts a paid but unconsumed purchase on disk before the start, as an interrupted earlier
    // session would have left it.
    std::ofstream(fs::path(writableDir()) / host::JavaSide::kTestStoreFile)
        << "<purchases><purchase id=\"org.stonewatch.app.gold2\" token=\"t\"/></purchases>";
    start({.testStore = true});
    // The announcement is added to the running scene, so a screen has to be up before the
    // crediting.
    auto screen = SmartScene::create(LayerExt::create().get());
    engine::Director::shared().replaceScene(screen.get());
    stepFrames(1);
    EXPECT_EQ(Bank::creditNotConsumed(), "org.stonewatch.app.gold2");
    EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), 330);
    DialogConfirm* dialog = nullptr;
    // The dialog is found by its type among the scene's children, since the crediting returns just
    // the product id.
    for (const auto& child : screen->getChildren())
        if (auto* d = dynamic_cast<DialogConfirm*>(child.get()))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getChildByName("gems"), nullptr);
    EXPECT_TRUE(dialog->getChildByName("gems")->isVisible());
    EXPECT_FALSE(dialog->getChildByName("gold")->isVisible());
    auto* value = dynamic_cast<engine::Label*>(dialog->getChildByName("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getString(), "+330");
}

// A child buys and is killed at a point of the crediting; the next launch
// finds the purchase paid once and credited once.
TEST_F(JavaSideTest, AKillAnywhereInAPurchaseNeitherLosesItNorCreditsItTwice)
{
    enum class KillAt { BeforeTheCredit, BetweenCreditAndConfirm };
    struct Case {
        const char* name;
        KillAt at;
        const char* restored; // what the next launch credits
    };
    const Case cases[] = {
        {"before the credit", KillAt::BeforeTheCredit, "org.stonewatch.app.gold1"},
        {"between the credit and the confirm", KillAt::BetweenCreditAndConfirm, ""},
    };
    const host::JavaSideOptions store{.testStore = true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // It also waits for our writes: one still in flight would land over
        // the child's saves while we wait for it.
        relaunchWithNothingBought(store);
        // A forked child gets a copy of unwritten stdio buffers; emptied first, the parent's text
        // cannot be printed twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The consume is called once the credit has been saved, so leaving from inside it
            // stops the child exactly between the two. _exit runs no destructors or exit handlers,
            // so nothing is tidied up or saved on the way out, as with a real kill.
            if (c.at == KillAt::BetweenCreditAndConfirm)
                engine::java::registerStaticMethod(JavaBind::classPathOf(kJavaPackage, "InApps"), "consume",
                                                   "(Ljava/lang/String;)V",
                                                   [](const engine::java::Args&) -> engine::java::Value { ::_exit(0); });
            inapp::purchase(kGold1, [&c](const inapp::PurchaseResult& r) {
                if (c.at == KillAt::BeforeTheCredit)
                    ::_exit(0);
                Bank::dispatchPurchase(r, true);
            });
            stepFrames(5);
            ::_exit(3); // the kill never came
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Zero means that the child stopped at the chosen point. The 3 from running on to the end
        // fails here, before the checks below could mislead.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        // A launch without the store knows nothing of what it holds and must
        // neither credit nor forget anything.
        relaunch({});
        EXPECT_EQ(Bank::creditNotConsumed(), "");
        // Killed before the credit, the disk still holds 0 crystals; killed after it, the 100 were
        // already saved.
        EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), c.at == KillAt::BeforeTheCredit ? 0 : kGold1Crystals);
        atomic_file::finishWrites();

        relaunch(store);
        ASSERT_EQ(inapp::loadNotConsumedProducts(), std::vector<std::string>{kGold1}) << "paid, not consumed";
        // Before the credit there is no mark, so the pack is credited now and its id returned.
        // After it the mark is found, so the product is only consumed. Both ways end at 100.
        EXPECT_EQ(Bank::creditNotConsumed(), c.restored);
        EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
        EXPECT_TRUE(inapp::loadNotConsumedProducts().empty());
        // One more launch shows that the recovery itself was saved and is not repeated.
        relaunch(store);
        EXPECT_EQ(Bank::creditNotConsumed(), "");
        EXPECT_EQ(ScoreCounter::shared().getMoney(kScoreCrystals), kGold1Crystals);
    }
}

} // namespace
