/*
 * Sends ad and statistic requests to the networks chosen by use(), and turns the networks' Java
 * callbacks into answers and events on the main thread. A rewarded video takes the longest path:
 * showRewardVideo() keeps the single pending request and starts the network's video, then Java
 * callbacks lead to onVideoStarted() and onVideoFinihed(), which clears the request, answers it
 * and tells the observers. Routes have to be set before requests, since an unrouted kind does
 * nothing or fails, and onCreate() has to run before a network can report back.
 */
#include "services/ServicePlugin.h"

#include "engine/base/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/JavaBridge.h"
#include "engine/scene/Director.h"
#include "progress/store/UserData.h"
#include "services/JavaBind.h"
#include "services/JavaServices.h"
#include "services/kxStatistic.h"

namespace {

constexpr const char* kVideoEvent = "ad_rewardervideo";
constexpr const char* kNoAds = "No ads available. Please try again later.";

const char* networkName(ServicePlugin::Service service)
{
    switch (service) {
    case ServicePlugin::admob: return "admob";
    case ServicePlugin::chartboost: return "chartboost";
    case ServicePlugin::adcolony: return "adcolony";
    case ServicePlugin::unityads: return "unityads";
    case ServicePlugin::appodeal: return "appodeal";
    case ServicePlugin::fyber: return "fyber";
    default: return "";
    }
}

} // namespace

// The level is the number of levels passed: 12 of them give "12". The instance is tested first,
// because a statistic may be sent before user data exists.
std::string playerLevelText()
{
    if (!kxUserData::getInstance())
        return "none";
    return std::to_string(UserData::shared().level_getCountPassed());
}

void ServicePlugin::onCreate() { registerCallbacks(); }

// Services are kept in the order they were added, so the first call for a type decides where
// banners, videos and statistics go; only showInterstitialBanner() looks further. Duplicates are
// kept.
ServicePlugin& ServicePlugin::use(Type type, Service service)
{
    m_routes[type].push_back(service);
    return *this;
}

// An empty result compares unequal to every service, so callers can test first(type) == fyber
// without checking for a missing route.
std::optional<ServicePlugin::Service> ServicePlugin::first(Type type) const
{
    auto it = m_routes.find(type);
    if (it == m_routes.end() || it->second.empty())
        return std::nullopt;
    return it->second.front();
}

void ServicePlugin::later(std::function<void()> work)
{
    engine::Director::shared().getScheduler().performFunctionInMainThread(std::move(work));
}

void ServicePlugin::showInterstitialBanner()
{
    auto it = m_routes.find(interstitial);
    if (it == m_routes.end() || it->second.empty())
        return;
    std::optional<Service> taken;
    bool shown = false;
    // Admob and chartboost are passed over when not ready, while appodeal and fyber end the
    // search. With routes admob, fyber and neither ready, the statistic says ad fyber, successful
    // 0; with admob alone it has no ad at all.
    for (Service service : it->second) {
        if (service == admob && AdMob::isInitialized() && AdMob::interstitialAvailabled()) {
            AdMob::showInterstitial();
            taken = service;
            shown = true;
        } else if (service == chartboost && ChartBoost::isInitialized() && ChartBoost::interstitialAvailabled()) {
            ChartBoost::showInterstitial();
            taken = service;
            shown = true;
        } else if (service == appodeal || service == fyber) {
            // Taken even without an ad loaded, but reported as shown only when one was.
            taken = service;
            shown = service == appodeal ? Appodeal::isInterstitialLoaded() : Fyber::isInterstitialLoaded();
            if (shown && service == appodeal)
                Appodeal::showInterstitial();
            else if (shown)
                Fyber::showInterstitial();
        }
        if (taken)
            break;
    }
    ParamCollection params;
    params.set("event", "ad_interstitial");
    if (taken)
        params.set("ad", networkName(*taken));
    params.set("player_level", playerLevelText());
    params.set("successful", shown ? "1" : "0");
    sendStatistic(params);
}

// Only the first banner route counts; a network other than admob and appodeal there shows nothing,
// even if one of these follows it.
void ServicePlugin::showBanner()
{
    const std::optional<Service> service = first(banner);
    if (service == admob)
        AdMob::showBanner();
    else if (service == appodeal)
        Appodeal::showBanner();
}

// The route is read again, so if it changes while a banner is up, the hide goes to the new network
// and not to the one that showed it.
void ServicePlugin::hideBanner()
{
    const std::optional<Service> service = first(banner);
    if (service == admob)
        AdMob::hideBanner();
    else if (service == appodeal)
        Appodeal::hideBanner();
}

void ServicePlugin::cacheInterstitial()
{
    if (first(interstitial) == fyber)
        Fyber::cacheInterstitial();
}

void ServicePlugin::cacheRewardedVideo()
{
    if (first(rewardedVideo) == fyber)
        Fyber::cacheRewardedVideo();
}

// Adcolony and unityads answer from flags that their Java callbacks last set; appodeal and fyber
// are asked through Java each time. A missing route becomes none and ends in the default case.
bool ServicePlugin::isVideoAvailabled()
{
    switch (first(rewardedVideo).value_or(none)) {
    case adcolony: return m_adcolonyAvailable;
    case unityads: return m_unityAvailable;
    case appodeal: return Appodeal::isVideoLoaded();
    case fyber: return Fyber::isVideoLoaded();
    default: return false;
    }
}

int ServicePlugin::getVideoRewardAmound()
{
    switch (first(rewardedVideo).value_or(none)) {
    case adcolony: return m_adcolonyAmount;
    case appodeal: return m_appodealAmount;
    case fyber: return m_fyberAmount;
    default: return 0;
    }
}

void ServicePlugin::showRewardVideo(const std::string& place, VideoDone done)
{
    const std::optional<Service> service = first(rewardedVideo);
    // m_pending is an optional around a function: a request made without a callback still fills
    // it, so it blocks a second one as well.
    if (!service || m_pending) {
        // No network, or one video already on its way: this request fails, but not before it returned.
        engine::log("ServicePlugin: no rewarded video for [%s]: %s", place.c_str(),
                    service ? "another video is being shown" : "no network is routed");
        if (done)
            later([done] { done(false, 0); });
        return;
    }
    // Kept before a network is asked, so the finish finds its request and any request made
    // meanwhile is refused.
    m_place = place;
    m_pending = std::move(done);
    // These are the values of a video that never starts; onVideoStarted() and onVideoFinihed()
    // send "yes" for the same event later.
    ParamCollection params;
    params.set("ad", "");
    params.set("started", "no");
    params.set("finished", "no");
    params.set("place", place);
    bool shown = false;
    if (isVideoAvailabled()) {
        switch (*service) {
        case adcolony: Adcolony::showVideoV4VC(); break;
        case unityads: UnityAds::show(); break;
        case appodeal: Appodeal::showVideo(); break;
        case fyber: Fyber::showRewardedVideo(); break;
        default: break;
        }
        shown = *service == adcolony || *service == unityads || *service == appodeal || *service == fyber;
        if (shown)
            params.set("ad", networkName(*service));
    }
    kxStatistic::shared().accumulate(kVideoEvent, params, false);
    if (shown)
        return;
    // The failure takes the same way as a real finish, so the statistic, the callback and the
    // observers all get it. m_pending stays set until it runs, and a request in between is
    // refused.
    later([this] { onVideoFinihed(failure, 0); });
    engine::Device::showMessageBox(kNoAds, "");
}

void ServicePlugin::sendStatistic(const ParamCollection& params)
{
    if (first(statistic) != flurry)
        return;
    Flurry::logEvent(params.get("event"), params.string());
}

void ServicePlugin::createAppNotification(const std::string& name, int seconds) { PushNotification::create(name, seconds); }
void ServicePlugin::createAppNotification(const std::string& name, int seconds, int id)
{
    PushNotification::create(name, seconds, id);
}
void ServicePlugin::cancelAppNotification(int id) { PushNotification::cancel(id); }
void ServicePlugin::cancelAppNotification(const std::string& name) { PushNotification::cancel(std::string_view(name)); }

void ServicePlugin::showOffers() { Tapjoy::showOffers(); }

void ServicePlugin::onVideoStarted()
{
    kxStatistic::shared().accumulate(kVideoEvent, ParamCollection("started:yes"), false);
    videoStarted.pushevent();
}

// The finish, skip and failure callbacks all lead here. When no request is pending nothing is
// paid, but the statistic is still sent and the observers still hear of the video.
void ServicePlugin::onVideoFinihed(Result result, int amount)
{
    const bool ok = result == success;
    ParamCollection params;
    params.set("finished", "yes");
    params.set("was_show", ok ? "yes" : "no");
    params.set("player_level", playerLevelText());
    kxStatistic::shared().accumulate(kVideoEvent, params, true);
    if (!ok)
        amount = 0;
    // Only the request that asked is paid; the observers only hear of it.
    std::optional<VideoDone> pending = std::move(m_pending);
    // A moved-from optional still holds a value, so it needs the reset. Both fields are cleared
    // before the callback runs, which lets that callback ask for the next video at once.
    m_pending.reset();
    m_place.clear();
    if (!pending)
        engine::log("ServicePlugin: a video finished that nobody asked for; nothing is paid");
    else if (*pending)
        (*pending)(ok, amount);
    videoFinished.pushevent(ok, amount);
}

// The observers hear first. When no video is left the next one is cached, which has an effect only
// with fyber as the first route.
void ServicePlugin::onVideoAvailabledChanged(bool available)
{
    videoAvailabilityChanged.pushevent(available);
    if (!available)
        cacheRewardedVideo();
}

void ServicePlugin::onClosing()
{
    hideBanner();
    kxStatistic::shared().onApplicationClosed();
}

void ServicePlugin::registerCallbacks()
{
    using engine::java::Args;
    using engine::java::Value;
    using engine::java::arg;
    using engine::java::asBool;
    using engine::java::asInt;
    using engine::java::asString;
    // Java calls arrive on its own thread; every effect happens on the main thread.
    auto native = [](std::string_view cls, std::string_view method, std::function<void(const Args&)> effect) {
        engine::java::registerNative(JavaBind::classPathOf(kJavaPackage, cls), std::string(method),
                                     [effect](const Args& args) -> Value {
                                         // Effect and arguments are captured by value, as they are
                                         // used after the Java call has returned; Java gets an
                                         // empty value back at once.
                                         later([effect, args] { effect(args); });
                                         return {};
                                     });
    };
    // The registered lambdas hold this reference, so the plugin has to outlive the registrations.
    auto& self = *this;
    native("Adcolony", "onAdColonyAdAvailability", [&self](const Args& a) {
        // Flag and amount are stored before the event, so an observer that asks
        // isVideoAvailabled() or getVideoRewardAmound() gets the new values.
        self.m_adcolonyAvailable = asBool(arg(a, 0));
        self.m_adcolonyAmount = asInt(arg(a, 1));
        self.onVideoAvailabledChanged(self.m_adcolonyAvailable);
    });
    native("Adcolony", "onAdColonyAdStarted", [&self](const Args&) { self.onVideoStarted(); });
    native("Adcolony", "onAdColonyAdV4VCReward", [&self](const Args& a) { self.onVideoFinihed(success, asInt(arg(a, 0))); });
    native("Adcolony", "onAdColonyAdFailed", [&self](const Args&) { self.onVideoFinihed(failure, 0); });

    native("kxUnityAds", "videoFetch", [&self](const Args& a) { self.m_unityAvailable = asBool(arg(a, 0)); });
    native("kxUnityAds", "videoStart", [&self](const Args&) { self.onVideoStarted(); });
    native("kxUnityAds", "videoFinish", [&self](const Args&) { self.onVideoFinihed(success, 0); });

    native("kxAppodeal", "nativeVideoState", [&self](const Args& a) {
        // A call with the state alone keeps the last amount.
        if (a.size() > 1)
            self.m_appodealAmount = asInt(arg(a, 1));
        self.onVideoAvailabledChanged(asBool(arg(a, 0)));
    });
    // A video that could not start sends no finish: its request fails here or waits for ever.
    native("kxAppodeal", "nativeStartVideo", [&self](const Args& a) {
        if (asBool(arg(a, 0), true))
            self.onVideoStarted();
        else
            self.onVideoFinihed(failure, 0);
    });
    native("kxAppodeal", "nativeFinishedVideo", [&self](const Args& a) {
        // The flag is false when the player left before the end.
        const bool watched = asBool(arg(a, 0), true);
        // With a stored amount of 5, the arguments (true) pay 5, (true, 8) pay 8 and (false, 8)
        // pay 0.
        self.onVideoFinihed(watched ? success : failure, watched ? asInt(arg(a, 1), self.m_appodealAmount) : 0);
    });
    native("kxAppodeal", "onAdColonyAdFailed", [&self](const Args&) { self.onVideoFinihed(failure, 0); });

    native("FyberDelegate", "nativeVideoLoaded", [&self](const Args& a) { self.onVideoAvailabledChanged(asBool(arg(a, 0))); });
    native("FyberDelegate", "nativeStartVideo", [&self](const Args& a) {
        if (asBool(arg(a, 0)))
            self.onVideoStarted();
        else
            self.onVideoFinihed(failure, 0);
    });
    native("FyberDelegate", "nativeFinishedVideo", [&self](const Args& a) {
        if (asBool(arg(a, 0)))
            self.onVideoFinihed(success, self.m_fyberAmount);
        else
            self.onVideoFinihed(failure, 0);
    });
    native("FyberDelegate", "nativeVideoFailed", [&self](const Args&) { self.onVideoFinihed(failure, 0); });

    native("kxTapjoy", "nativeGetBalance", [&self](const Args& a) {
        if (self.onOfferBalance)
            self.onOfferBalance(asInt(arg(a, 0)));
    });
    native("PlayServises", "playConnected", [](const Args&) {
        // Written and saved before the callbacks run, so they already see the flag.
        UserData::shared().write(PlayServises::kLoggedKey, true);
        UserData::shared().save();
        PlayServises::onConnected();
    });
    native("Facebook", "nativeOnLogin", [](const Args& a) {
        // The player's data is stored before onLogin runs, so its handler can read it.
        UserData& data = UserData::shared();
        data.write("facebook__login__st", true);
        data.write("facebook__login__fn", asString(arg(a, 0)));
        data.write("facebook__login__ln", asString(arg(a, 1)));
        data.write("facebook__login__id", asString(arg(a, 2)));
        data.save();
        if (Facebook::onLogin)
            Facebook::onLogin();
    });
    native("Facebook", "nativeOnLogout", [](const Args& a) {
        if (Facebook::onLogout)
            Facebook::onLogout(asBool(arg(a, 0)));
    });
}
