// Routing requests to networks, rewarded videos answered once per request on a
// later frame, and the ad statistics.
#include "tests/services/ServicesFixture.h"

#include <thread>

namespace {

// Checks the routing of ads, notifications and statistics to networks, with the Java side played
// by recorded methods. A request goes out through ServicePlugin to a registered Java method, and
// the network's reply comes back through a native callback. Those replies take effect only when a
// frame is stepped, so tests check once before stepping and once after. Routing and recorded calls
// live in shared state, which is why loops clear or replace them between cases.
struct Finish {
    bool success = false;
    int amount = -1;
};

} // namespace

// Adds to the services fixture a routed statistics network and a record of video answers. Answers
// are grouped by the place that asked, so a test can tell which of two requests was paid and how
// many times.
class VideoTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        recordStatistics();
    }
    // The Appodeal network with a video loaded or not.
    void appodeal(bool loaded)
    {
        // Routing and readiness are separate: the network is chosen even when loaded is false,
        // which gives the case of a network with nothing to show.
        ServicePlugin::shared().use(ServicePlugin::rewardedVideo, ServicePlugin::appodeal);
        java("kxAppodeal", "isVideoLoaded", "", loaded, true);
        java("kxAppodeal", "showVideo", "");
    }
    void request(const std::string& place)
    {
        // The place is captured by value because the answer arrives frames later, when the
        // caller's string may be gone.
        ServicePlugin::shared().showRewardVideo(place, [this, place](bool ok, int amount) {
            finishes[place].push_back({ok, amount});
        });
    }
    static void native(const char* method, engine::java::Args args)
    {
        // callNative returns whether a callback is registered under that name, so a misspelt
        // method fails here instead of looking like a missing answer.
        EXPECT_TRUE(engine::java::callNative(path("kxAppodeal"), method, args)) << method;
    }
    std::map<std::string, std::vector<Finish>> finishes;
};

TEST_F(VideoTest, WithoutANetworkOrAReadyVideoTheCallerGetsOneFailedFinishLater)
{
    struct Case {
        const char* name;
        bool routed;
        bool loaded;
        bool messageBox;
    };
    // Both cases must end in the same failed finish, but only the routed network with nothing
    // loaded tells the player through the message box.
    const Case cases[] = {
        {"no network", false, false, false},
        {"nothing loaded", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServicePlugin::shared().clearRouting();
        // clearRouting also drops the statistics network that the set-up chose, so it is routed
        // again for each case.
        recordStatistics();
        finishes.clear();
        logs.clear();
        if (c.routed)
            appodeal(c.loaded);
        request("chest");
        EXPECT_TRUE(finishes["chest"].empty()) << "not before the request returned";
        // More frames than the answer needs, so that a second finish would show up in the count
        // below.
        stepFrames(3);
        ASSERT_EQ(finishes["chest"].size(), 1u);
        EXPECT_FALSE(finishes["chest"][0].success);
        EXPECT_EQ(finishes["chest"][0].amount, 0);
        EXPECT_EQ(logs.contains("No ads available. Please try again later."), c.messageBox);
    }
    EXPECT_TRUE(calls["kxAppodeal.showVideo"].empty());
}

TEST_F(VideoTest, AWatchedVideoPaysTheRequestThatAskedOnceAndOnTheMainThread)
{
    appodeal(true);
    int heard = 0;
    // This listener hears finishes apart from the callback of the request. It counts 1 at the end
    // although two requests were answered, since the refused one is not announced.
    ServicePlugin::shared().videoFinished.add(1, [&](bool, int) { ++heard; });
    request("roulette");
    request("chest"); // while the first is on screen
    // The second request must not start another video over the first.
    ASSERT_EQ(calls["kxAppodeal.showVideo"].size(), 1u);
    // The Java side answers from its own thread.
    std::thread([] {
        native("nativeStartVideo", {true});
        native("nativeFinishedVideo", {true, 5});
    }).join();
    EXPECT_TRUE(finishes["roulette"].empty()) << "callbacks wait for the main thread";
    // The callbacks were queued by the other thread, which has already been joined, so stepping
    // frames here delivers them in a fixed order.
    stepFrames(2);
    ASSERT_EQ(finishes["roulette"].size(), 1u);
    EXPECT_TRUE(finishes["roulette"][0].success);
    EXPECT_EQ(finishes["roulette"][0].amount, 5);
    ASSERT_EQ(finishes["chest"].size(), 1u) << "the second request failed rather than waiting";
    EXPECT_FALSE(finishes["chest"][0].success);
    EXPECT_EQ(heard, 1);

    // A stray finish from the network pays nobody.
    native("nativeFinishedVideo", {true, 5});
    // The request was removed when it was paid, so the same callback now finds no one and the
    // count stays at 1.
    stepFrames(2);
    EXPECT_EQ(finishes["roulette"].size(), 1u);
    ServicePlugin::shared().videoFinished.remove(1);

    // The video's statistic: built as it went, sent at its finish.
    const auto video = std::find_if(sent.begin(), sent.end(), [](const ParamCollection& p) {
        return p.get("event") == "ad_rewardervideo";
    });
    ASSERT_NE(video, sent.end());
    EXPECT_EQ(video->get("ad"), "appodeal");
    EXPECT_EQ(video->get("place"), "roulette");
    EXPECT_EQ(video->get("started"), "yes");
    EXPECT_EQ(video->get("finished"), "yes");
    EXPECT_EQ(video->get("was_show"), "yes");
    EXPECT_EQ(video->get("player_level"), "0");
}

TEST_F(VideoTest, EachNetworksFinishMeansWhatItsFlagSays)
{
    // One row is one network and one way its video can end. The cls column is where requests go,
    // while finish names the callback that ends the video.
    struct Case {
        ServicePlugin::Service service;
        const char* cls;
        const char* loadedMethod; // empty: availability comes by callback
        const char* availability;
        const char* finish;
        engine::java::Args args;
        bool success;
    };
    // A row's flag or reward decides the result: Fyber's finish with true succeeds and with false
    // fails, while a reward of 7 from Adcolony is a success without any flag.
    const Case cases[] = {
        {ServicePlugin::fyber, "kxFyber", "isVideoLoaded", "", "nativeFinishedVideo", {false}, false},
        {ServicePlugin::fyber, "kxFyber", "isVideoLoaded", "", "nativeFinishedVideo", {true}, true},
        {ServicePlugin::fyber, "kxFyber", "isVideoLoaded", "", "nativeVideoFailed", {}, false},
        {ServicePlugin::adcolony, "Adcolony", "", "onAdColonyAdAvailability", "onAdColonyAdV4VCReward", {7}, true},
        {ServicePlugin::adcolony, "Adcolony", "", "onAdColonyAdAvailability", "onAdColonyAdFailed", {}, false},
        {ServicePlugin::appodeal, "kxAppodeal", "isVideoLoaded", "", "nativeFinishedVideo", {false}, false},
        // A video that could not start ends its request too.
        {ServicePlugin::fyber, "kxFyber", "isVideoLoaded", "", "nativeStartVideo", {false}, false},
        {ServicePlugin::appodeal, "kxAppodeal", "isVideoLoaded", "", "nativeStartVideo", {false}, false},
    };
    // Fyber is asked through one Java class but answers through another. Networks absent from this
    // map use the same class both ways.
    const std::map<std::string, std::string> callbackClass = {{"kxFyber", "FyberDelegate"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.finish);
        ServicePlugin::shared().clearRouting();
        ServicePlugin::shared().use(ServicePlugin::rewardedVideo, c.service);
        finishes.clear();
        if (*c.loadedMethod)
            java(c.cls, c.loadedMethod, "", true, true);
        const std::string natives = callbackClass.count(c.cls) ? callbackClass.at(c.cls) : c.cls;
        if (*c.availability) {
            engine::java::callNative(path(natives.c_str()), c.availability, {true, 7});
            // The availability report also waits for the main thread, so without this frame the
            // check below would still see no video.
            stepFrames(1);
        }
        ASSERT_TRUE(ServicePlugin::shared().isVideoAvailabled());
        request("offer");
        engine::java::callNative(path(natives.c_str()), c.finish, c.args);
        stepFrames(2);
        ASSERT_EQ(finishes["offer"].size(), 1u);
        EXPECT_EQ(finishes["offer"][0].success, c.success);
        // The amount is checked for failures only, because some successful rows, such as Fyber's,
        // pass no amount in their callback.
        if (!c.success) {
            EXPECT_EQ(finishes["offer"][0].amount, 0);
        }
    }
}

TEST_F(ServicesTest, InterstitialsAreReportedShownOnlyWhenOneWasLoaded)
{
    recordStatistics();
    ServicePlugin::shared().showInterstitialBanner();
    EXPECT_TRUE(sent.empty()) << "no network, no statistic";

    ServicePlugin::shared().use(ServicePlugin::interstitial, ServicePlugin::appodeal);
    java("kxAppodeal", "showInterstitial", "");
    // The order matters because the recorded calls add up over the loop: the unloaded round
    // expects 0 shows and the loaded one 1. The other way round, the unloaded round would find the
    // earlier show.
    for (bool loaded : {false, true}) {
        java("kxAppodeal", "isInterstitialLoaded", "", loaded, true);
        sent.clear();
        ServicePlugin::shared().showInterstitialBanner();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].get("event"), "ad_interstitial");
        EXPECT_EQ(sent[0].get("ad"), "appodeal");
        EXPECT_EQ(sent[0].get("successful"), loaded ? "1" : "0");
        EXPECT_EQ(calls["kxAppodeal.showInterstitial"].size(), loaded ? 1u : 0u);
    }
}

TEST_F(ServicesTest, RequestsGoOnlyToTheFirstRoutedNetwork)
{
    java("AdMob", "showBanner", "");
    java("kxAppodeal", "showBanner", "");
    java("kxFyber", "cacheRewardedVideo", "");
    ServicePlugin& plugin = ServicePlugin::shared();
    // The first entry wins even when it is none, so AdMob, routed second, is not asked.
    plugin.use(ServicePlugin::banner, ServicePlugin::none).use(ServicePlugin::banner, ServicePlugin::admob);
    plugin.showBanner();
    // The whole map is compared before any lookup by key, since operator[] would insert an empty
    // entry and make it non-empty.
    EXPECT_TRUE(calls.empty()) << "the start-up routing shows no banner";
    plugin.clearRouting();
    plugin.use(ServicePlugin::banner, ServicePlugin::appodeal);
    plugin.showBanner();
    EXPECT_EQ(calls["kxAppodeal.showBanner"].size(), 1u);
    EXPECT_TRUE(calls["AdMob.showBanner"].empty());

    // A video going away asks Fyber, and only Fyber, for a new one.
    plugin.use(ServicePlugin::rewardedVideo, ServicePlugin::fyber);
    // Starts as true so that false below proves the listener ran and received the value.
    bool told = true;
    plugin.videoAvailabilityChanged.add(1, [&](bool available) { told = available; });
    plugin.onVideoAvailabledChanged(false);
    plugin.videoAvailabilityChanged.remove(1);
    EXPECT_FALSE(told);
    EXPECT_EQ(calls["kxFyber.cacheRewardedVideo"].size(), 1u);
}

TEST_F(ServicesTest, NotificationsAndStatisticsReachTheirJavaClasses)
{
    java("PushNotification", "createNotification", "%s%d");
    java("PushNotification", "createNotificationPredefined", "%s%d%d");
    java("PushNotification", "cancelNotification", "%d");
    java("PushNotification", "cancelNotificationPredefined", "%s");
    ServicePlugin& plugin = ServicePlugin::shared();
    // Two arguments and three arguments reach different Java methods, and so do a cancel by number
    // and a cancel by name.
    plugin.createAppNotification("chest_ready", 3600);
    plugin.createAppNotification("daily", 86400, 2);
    plugin.cancelAppNotification(2);
    plugin.cancelAppNotification(std::string("chest_ready"));
    EXPECT_EQ(calls["PushNotification.createNotification"],
              (std::vector<engine::java::Args>{{std::string("chest_ready"), 3600}}));
    EXPECT_EQ(calls["PushNotification.createNotificationPredefined"],
              (std::vector<engine::java::Args>{{std::string("daily"), 86400, 2}}));
    EXPECT_EQ(calls["PushNotification.cancelNotification"], (std::vector<engine::java::Args>{{2}}));
    EXPECT_EQ(calls["PushNotification.cancelNotificationPredefined"],
              (std::vector<engine::java::Args>{{std::string("chest_ready")}}));

    // Statistics go out only while Flurry is the statistics network.
    java("Flurry", "logEvent", "%s%s");
    // The method registered above replaces no routing, so this first send is dropped for want of a
    // statistics network. The same event goes through once Flurry is routed.
    plugin.sendStatistic(ParamCollection("event:quest_award,quest:first"));
    EXPECT_TRUE(calls["Flurry.logEvent"].empty());
    plugin.use(ServicePlugin::statistic, ServicePlugin::flurry);
    plugin.sendStatistic(ParamCollection("event:quest_award,quest:first"));
    ASSERT_EQ(calls["Flurry.logEvent"].size(), 1u);
    EXPECT_EQ(engine::java::asString(calls["Flurry.logEvent"][0][0]), "quest_award");
    // The second argument is the collection written as text, so it is parsed back before a value
    // is read.
    EXPECT_EQ(ParamCollection(engine::java::asString(calls["Flurry.logEvent"][0][1])).get("quest"), "first");
}

TEST_F(ServicesTest, ASocialLoginIsStoredAsABooleanOnTheMainThread)
{
    int logins = 0;
    Facebook::onLogin = [&] { ++logins; };
    engine::java::callNative(path("Facebook"), "nativeOnLogin",
                             {std::string("Ann"), std::string("Lee"), std::string("42")});
    EXPECT_EQ(logins, 0);
    stepFrames(1);
    // The handler is static and refers to the local counter, so it is cleared before the counter
    // goes out of scope.
    Facebook::onLogin = nullptr;
    EXPECT_EQ(logins, 1);
    UserData& data = UserData::shared();
    // Read as a boolean with false as the default, so a missing or unreadable value would fail the
    // check.
    EXPECT_TRUE(data.get<bool>("facebook__login__st", false));
    EXPECT_EQ(data.get_str("facebook__login__fn"), "Ann");
    EXPECT_EQ(data.get_str("facebook__login__id"), "42");
}
