// Which outside network serves each kind of request (interstitials, banners,
// rewarded videos, statistics), and the callbacks of those networks. Every ad
// event is also reported as a statistic.
//
//   ServicePlugin::shared().use(ServicePlugin::rewardedVideo, ServicePlugin::appodeal);
//   ServicePlugin::shared().showRewardVideo("chest", [](bool ok, int amount) { ... });
//
// A video request is answered exactly once, on a later frame, through its own
// callback: with success when the video was watched to the end, with failure
// when it was skipped, could not be shown, or no network was there to show it.
// A caller that pays for a video passes that callback: the observers below
// hear of every video, this request's or not, so a window paying from them
// pays twice when two windows listen, and one whose request was refused
// waits for a finish that is never its own.
#pragma once
#include "framework/base/Observer.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/Singlton.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ServicePlugin : public Singlton<ServicePlugin> {
public:
    enum Type { interstitial = 0, banner = 1, rewardedVideo = 2, statistic = 3 };
    enum Service { admob = 0, chartboost = 1, flurry = 2, adcolony = 3, unityads = 4, appodeal = 5, fyber = 6, none = 7 };
    enum Result { success = 0, failure = 1 };
    using VideoDone = std::function<void(bool success, int amount)>;

    void onCreate() override;

    ServicePlugin& use(Type type, Service service);
    // Forgets every route (start-up routes afresh; tests start clean).
    void clearRouting() { m_routes.clear(); }

    void showInterstitialBanner();
    void showBanner();
    void hideBanner();
    void cacheInterstitial();
    void cacheRewardedVideo();

    [[nodiscard]] bool isVideoAvailabled();
    [[nodiscard]] int getVideoRewardAmound();
    void showRewardVideo(const std::string& place, VideoDone done = {});
    // The place of the video being shown; empty when none is.
    [[nodiscard]] const std::string& getVideoPlace() const { return m_place; }

    void sendStatistic(const ParamCollection& params);

    void createAppNotification(const std::string& name, int seconds);
    void createAppNotification(const std::string& name, int seconds, int id);
    void cancelAppNotification(int id);
    void cancelAppNotification(const std::string& name);

    void showOffers();
    // The offer wall's balance, as the Java side reports it.
    std::function<void(int balance)> onOfferBalance;

    // The Java side's callbacks, on the main thread.
    void onVideoStarted();
    void onVideoFinihed(Result result, int amount);
    void onVideoAvailabledChanged(bool available);

    // The game is closing: nothing of it stays on screen, nothing pending is lost.
    void onClosing();

    Observer<void()> videoStarted;
    Observer<void(bool success, int amount)> videoFinished;
    Observer<void(bool available)> videoAvailabilityChanged;

private:
    [[nodiscard]] std::optional<Service> first(Type type) const;
    // Runs on the main thread at the start of the next frame.
    static void later(std::function<void()> work);
    void registerCallbacks();

    std::map<Type, std::vector<Service>> m_routes;
    std::string m_place;
    // The request whose video is on screen, or whose failure is on its way.
    std::optional<VideoDone> m_pending;
    bool m_adcolonyAvailable = false;
    int m_adcolonyAmount = 0;
    bool m_unityAvailable = false;
    int m_appodealAmount = 0;
    int m_fyberAmount = 0;
};

// "none" when no user data is open yet.
[[nodiscard]] std::string playerLevelText();
