/*
 * Forwards each service call to a static method of a Java class. A wrapper makes one static
 * JavaBind on its first call and keeps it, so class, method name and signature are fixed from then
 * on, while the arguments are passed anew each time. Apart from the bool queries, results come
 * back through the native callbacks that ServicePlugin registers; a connection ends in
 * PlayServises::onConnected(), which runs the callbacks kept here. Of the calls into Java, only
 * openUrl() has a fallback.
 */
#include "services/JavaServices.h"

#include "engine/platform/Device.h"
#include "services/JavaBind.h"

#include <vector>

namespace {

using R = JavaBind::Returns;

// Made on first use, so the lookup is logged once and only for what the game calls.
#define SW_BIND(name, cls, method, ...) static const JavaBind name(kJavaPackage, cls, method, ##__VA_ARGS__)

// Set by the initialization() calls and false before them. True means that the Java method was
// there, not that the network has finished starting.
bool g_admobReady = false;
bool g_chartboostReady = false;

std::vector<std::function<void()>>& connectedCallbacks()
{
    // Built on first use, so a callback can be registered even while other files' globals are
    // still being constructed.
    static std::vector<std::function<void()>> callbacks;
    return callbacks;
}

} // namespace

void AdMob::initialization()
{
    SW_BIND(bind, "AdMob", "initialization");
    bind.call();
    // Asked afresh rather than through bind.isFound(): the bind is static, so on a second call its
    // answer would still be the one from the first, even if the Java class had come up in between.
    g_admobReady = engine::java::hasStaticMethod(bind.classPath(), "initialization", bind.signature());
}
bool AdMob::isInitialized() { return g_admobReady; }
void AdMob::showBanner()
{
    SW_BIND(bind, "AdMob", "showBanner");
    bind.call();
}
void AdMob::hideBanner()
{
    SW_BIND(bind, "AdMob", "hideBanner");
    bind.call();
}
bool AdMob::interstitialAvailabled()
{
    // The empty format only holds the place before the return type. R::Bool makes the signature
    // "()Z"; the default would look for "()V", a different method.
    SW_BIND(bind, "AdMob", "interstitialAvailabled", "", R::Bool);
    return bind.callBool();
}
void AdMob::showInterstitial()
{
    SW_BIND(bind, "AdMob", "showInterstitial");
    bind.call();
}

void ChartBoost::initialization(std::string_view appId, std::string_view signature)
{
    SW_BIND(bind, "ChartBoost", "initialization", "%s%s");
    bind.call(appId, signature);
    g_chartboostReady = engine::java::hasStaticMethod(bind.classPath(), "initialization", bind.signature());
}
bool ChartBoost::isInitialized() { return g_chartboostReady; }
bool ChartBoost::interstitialAvailabled()
{
    SW_BIND(bind, "ChartBoost", "interstitialAvailabled", "", R::Bool);
    return bind.callBool();
}
void ChartBoost::showInterstitial()
{
    SW_BIND(bind, "ChartBoost", "showInterstitial");
    bind.call();
}

void Adcolony::init(std::string_view appId, std::string_view zone)
{
    SW_BIND(bind, "Adcolony", "init", "%s%s");
    bind.call(appId, zone);
}
void Adcolony::showVideoV4VC()
{
    SW_BIND(bind, "Adcolony", "showVideoV4VC");
    bind.call();
}

void Appodeal::showBanner()
{
    // The Java class carries a prefix that the struct lacks; ServicePlugin registers this
    // network's callbacks under the same class name.
    SW_BIND(bind, "kxAppodeal", "showBanner");
    bind.call();
}
void Appodeal::hideBanner()
{
    SW_BIND(bind, "kxAppodeal", "hideBanner");
    bind.call();
}
bool Appodeal::isInterstitialLoaded()
{
    SW_BIND(bind, "kxAppodeal", "isInterstitialLoaded", "", R::Bool);
    return bind.callBool();
}
void Appodeal::showInterstitial()
{
    SW_BIND(bind, "kxAppodeal", "showInterstitial");
    bind.call();
}
bool Appodeal::isVideoLoaded()
{
    SW_BIND(bind, "kxAppodeal", "isVideoLoaded", "", R::Bool);
    return bind.callBool();
}
void Appodeal::showVideo()
{
    SW_BIND(bind, "kxAppodeal", "showVideo");
    bind.call();
}

void Flurry::initialization()
{
    SW_BIND(bind, "Flurry", "initialization");
    bind.call();
}
void Flurry::logEvent(std::string_view event, std::string_view parameters)
{
    SW_BIND(bind, "Flurry", "logEvent", "%s%s");
    bind.call(event, parameters);
}

void Fyber::initialization(std::string_view appId, std::string_view token)
{
    // Calls go to kxFyber, but ServicePlugin registers this network's callbacks on another class,
    // FyberDelegate.
    SW_BIND(bind, "kxFyber", "initialization", "%s%s");
    bind.call(appId, token);
}
void Fyber::cacheInterstitial()
{
    SW_BIND(bind, "kxFyber", "cacheInterstitial");
    bind.call();
}
void Fyber::cacheRewardedVideo()
{
    SW_BIND(bind, "kxFyber", "cacheRewardedVideo");
    bind.call();
}
bool Fyber::isInterstitialLoaded()
{
    SW_BIND(bind, "kxFyber", "isInterstitialLoaded", "", R::Bool);
    return bind.callBool();
}
bool Fyber::isVideoLoaded()
{
    SW_BIND(bind, "kxFyber", "isVideoLoaded", "", R::Bool);
    return bind.callBool();
}
void Fyber::showInterstitial()
{
    SW_BIND(bind, "kxFyber", "showInterstitial");
    bind.call();
}
void Fyber::showRewardedVideo()
{
    SW_BIND(bind, "kxFyber", "showRewardedVideo");
    bind.call();
}

void UnityAds::show()
{
    SW_BIND(bind, "kxUnityAds", "show");
    bind.call();
}

// Returns no balance: one reported by the Java side arrives through ServicePlugin's
// onOfferBalance.
void Tapjoy::requestBalance()
{
    SW_BIND(bind, "kxTapjoy", "requestBalance");
    bind.call();
}
void Tapjoy::showOffers()
{
    SW_BIND(bind, "kxTapjoy", "showOffers");
    bind.call();
}

void PushNotification::create(std::string_view name, int seconds)
{
    SW_BIND(bind, "PushNotification", "createNotification", "%s%d");
    bind.call(name, seconds);
}
// Binds a Java method of another name, not an overload; the signature here is
// "(Ljava/lang/String;II)V".
void PushNotification::create(std::string_view name, int seconds, int id)
{
    SW_BIND(bind, "PushNotification", "createNotificationPredefined", "%s%d%d");
    bind.call(name, seconds, id);
}
void PushNotification::cancel(int id)
{
    SW_BIND(bind, "PushNotification", "cancelNotification", "%d");
    bind.call(id);
}
void PushNotification::cancel(std::string_view name)
{
    SW_BIND(bind, "PushNotification", "cancelNotificationPredefined", "%s");
    bind.call(name);
}

void PlayServises::connect()
{
    SW_BIND(bind, "PlayServises", "connect");
    bind.call();
}
void PlayServises::achievementsUnlock(std::string_view id)
{
    SW_BIND(bind, "PlayServises", "achievementsUnlock", "%s");
    bind.call(id);
}
void PlayServises::achievementsIncrement(std::string_view id, int steps)
{
    SW_BIND(bind, "PlayServises", "achievementsIncrement", "%s%d");
    bind.call(id, steps);
}
void PlayServises::achievementsOpen()
{
    SW_BIND(bind, "PlayServises", "achievementsOpen");
    bind.call();
}
void PlayServises::leaderboardRecord(std::string_view id, int value)
{
    SW_BIND(bind, "PlayServises", "leaderboardRecord", "%s%d");
    bind.call(id, value);
}
void PlayServises::leaderboardOpen()
{
    SW_BIND(bind, "PlayServises", "leaderboardOpen");
    bind.call();
}
// An empty function is dropped, because calling it in onConnected() would throw. Callbacks are not
// removed after a run: each runs again at every later connection, and one registered twice runs
// twice.
void PlayServises::addCallbackOnConnected(std::function<void()> callback)
{
    if (callback)
        connectedCallbacks().push_back(std::move(callback));
}
// Called on the main thread from ServicePlugin's playConnected callback. The loop goes over a
// copy, since a push_back into the list being walked could move its elements and invalidate the
// iterators.
void PlayServises::onConnected()
{
    // A callback may register another; it runs at the next connection.
    const std::vector<std::function<void()>> callbacks = connectedCallbacks();
    for (const auto& callback : callbacks)
        callback();
}

void Facebook::login()
{
    SW_BIND(bind, "Facebook", "login");
    bind.call();
}
void Facebook::logout()
{
    SW_BIND(bind, "Facebook", "logout");
    bind.call();
}
bool Facebook::isLogged()
{
    SW_BIND(bind, "Facebook", "isLogged", "", R::Bool);
    return bind.callBool();
}
void Facebook::share(std::string_view title, std::string_view text, std::string_view picture)
{
    SW_BIND(bind, "Facebook", "share", "%s%s%s");
    bind.call(title, text, picture);
}
void Facebook::shareLink(std::string_view title, std::string_view text, std::string_view link)
{
    SW_BIND(bind, "Facebook", "shareLink", "%s%s%s");
    bind.call(title, text, link);
}

void openUrl(std::string_view url)
{
    SW_BIND(bind, "AppActivity", "openUrl", "%s");
    // Asked at each call: the Java side may come up after the bind, or go away.
    if (engine::java::hasStaticMethod(bind.classPath(), "openUrl", bind.signature())) {
        bind.call(url);
        return;
    }
    // No app class (a build without the Java side): the engine opens it itself.
    engine::Device::openURL(url);
}
// Has no fallback, unlike openUrl(): without the Java method the call does nothing.
void openStoreUrl()
{
    SW_BIND(bind, "AppActivity", "openStoreUrl");
    bind.call();
}
