// One thin wrapper per outside service of the app's Java side. Each call is a
// static method of the service's Java class; a class the app does not have
// (any network on desktop but the stand-ins) makes its calls do nothing.
#pragma once
#include <functional>
#include <string>
#include <string_view>

struct AdMob {
    static void initialization();
    [[nodiscard]] static bool isInitialized();
    static void showBanner();
    static void hideBanner();
    [[nodiscard]] static bool interstitialAvailabled();
    static void showInterstitial();
};

struct ChartBoost {
    static void initialization(std::string_view appId, std::string_view signature);
    [[nodiscard]] static bool isInitialized();
    [[nodiscard]] static bool interstitialAvailabled();
    static void showInterstitial();
};

struct Adcolony {
    static void init(std::string_view appId, std::string_view zone);
    static void showVideoV4VC();
};

struct Appodeal {
    static void showBanner();
    static void hideBanner();
    [[nodiscard]] static bool isInterstitialLoaded();
    static void showInterstitial();
    [[nodiscard]] static bool isVideoLoaded();
    static void showVideo();
};

struct Flurry {
    static void initialization();
    // The event's name and its parameters in the collection's text form.
    static void logEvent(std::string_view event, std::string_view parameters);
};

struct Fyber {
    static void initialization(std::string_view appId, std::string_view token);
    static void cacheInterstitial();
    static void cacheRewardedVideo();
    [[nodiscard]] static bool isInterstitialLoaded();
    [[nodiscard]] static bool isVideoLoaded();
    static void showInterstitial();
    static void showRewardedVideo();
};

struct UnityAds {
    static void show();
};

struct Tapjoy {
    static void requestBalance();
    static void showOffers();
};

struct PushNotification {
    static void create(std::string_view name, int seconds);
    static void create(std::string_view name, int seconds, int id);
    static void cancel(int id);
    static void cancel(std::string_view name);
};

struct PlayServises {
    static void connect();
    static void achievementsUnlock(std::string_view id);
    static void achievementsIncrement(std::string_view id, int steps);
    static void achievementsOpen();
    static void leaderboardRecord(std::string_view id, int value);
    static void leaderboardOpen();
    // Run when the Java side reports the connection ("playConnected").
    static void addCallbackOnConnected(std::function<void()> callback);
    static void onConnected();
    // Whether a connection was made before: start-up connects again only then.
    static constexpr std::string_view kLoggedKey = "playservices__login__st";
};

struct Facebook {
    static void login();
    static void logout();
    [[nodiscard]] static bool isLogged();
    static void share(std::string_view title, std::string_view text, std::string_view picture);
    static void shareLink(std::string_view title, std::string_view text, std::string_view link);
    static inline std::function<void()> onLogin;
    static inline std::function<void(bool)> onLogout;
};

// The node callback "openurl:" and the rating dialog reach the app through these.
void openUrl(std::string_view url);
void openStoreUrl();
