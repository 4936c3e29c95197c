// The desktop's stand-in for the phone app's Java side: the same classes and
// static methods the game calls there, answering through the same natives on
// a later frame.
//   - rewarded videos: the bonus break card (none with --no-videos or the
//     "videos_enabled" setting off); interstitials and banners: never loaded;
//   - analytics: one JSON line an event appended to "analytics.jsonl" in the
//     data directory, local only ("analytics_enabled" off: nothing written);
//   - notifications: recorded and logged, as nothing runs when they would fire;
//   - game and social services: not signed in; web addresses: the system browser;
//   - the store: the catalogue of "ini/store.xml"; a purchase is "not available
//     in this edition", unless the test store answers it, keeping what was bought
//     and not consumed in "test_store.xml" in the data directory.
#pragma once
#include "host/BonusBreak.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace host {

struct JavaSideOptions {
    std::string dataDir;
    bool videos = true;
    bool testStore = false;
    float videoSeconds = BonusBreak::kSeconds;
    // What a watched video reports as its reward.
    int videoReward = 1;
};

class JavaSide {
public:
    static constexpr const char* kAnalyticsFile = "analytics.jsonl";
    static constexpr const char* kTestStoreFile = "test_store.xml";
    static constexpr const char* kVideosSetting = "videos_enabled";
    static constexpr const char* kAnalyticsSetting = "analytics_enabled";

    struct Notification {
        std::string name;
        int seconds = 0;
        int id = -1;
    };

    explicit JavaSide(JavaSideOptions options);
    ~JavaSide();
    JavaSide(const JavaSide&) = delete;
    JavaSide& operator=(const JavaSide&) = delete;

    [[nodiscard]] bool videosAvailable() const;
    [[nodiscard]] BonusBreak* bonusBreak() const { return m_break.get(); }
    [[nodiscard]] const std::vector<Notification>& notifications() const { return m_notifications; }
    [[nodiscard]] std::string analyticsPath() const;
    [[nodiscard]] std::string testStorePath() const;

private:
    void registerMethods();
    // Runs work in a frame after this one, as the Java side answers on its own time.
    void later(std::function<void()> work);
    void runLater();

    void showVideo();
    void tellVideoState() const;
    void logEvent(const std::string& event, const std::string& parameters);
    void requestDetails(const std::string& id);
    void purchase(const std::string& id);
    void consume(const std::string& id);
    [[nodiscard]] bool isPurchased(const std::string& id);

    struct Product {
        float price = 0;
        std::string currency;
        std::string title;
        std::string description;
    };
    [[nodiscard]] const Product* product(const std::string& id);
    [[nodiscard]] std::map<std::string, std::string> readBought() const;
    bool writeBought(const std::map<std::string, std::string>& bought) const;

    JavaSideOptions m_options;
    std::vector<std::function<void()>> m_later;
    engine::IntrusivePtr<BonusBreak> m_break;
    std::vector<Notification> m_notifications;
    std::map<std::string, Product> m_catalogue;
    bool m_catalogueRead = false;
};

} // namespace host
