/*
 * Answers, on desktop, the static Java methods the game calls, and sends results back through
 * native callbacks. The constructor registers one handler for each method name. Questions are
 * answered at once, while showing a video, asking for product details and buying are queued and
 * run later from the scheduler, so their callbacks come after the game's own call has returned.
 * Purchases live in a file that is read again whenever they are needed, notifications stay in
 * memory, and analytics events are appended to a log. The handlers and the timer hold a bare
 * pointer to the object, so the destructor must detach them.
 */
#include "host/JavaSide.h"

#include "engine/base/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/JavaBridge.h"
#include "engine/scene/Director.h"
#include "framework/base/ParamCollection.h"
#include "progress/store/AtomicFile.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserData.h"
#include "services/JavaBind.h"
#include "services/inapp.h"

#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <sstream>

namespace host {
namespace {

using engine::java::Args;
using engine::java::Value;

// Names the timer together with the object's address; later() and the destructor must use the same
// key.
constexpr const char* kLaterKey = "java_side";
constexpr const char* kNotSignedIn = "not signed in";

std::string classPath(const char* cls) { return JavaBind::classPathOf(kJavaPackage, cls); }

// Builds a JNI method signature, where Z stands for a boolean result and V for none. If the format
// yields no argument codes, the brackets stay empty.
std::string signature(const char* format, bool returnsBool = false)
{
    return "(" + JavaBind::argumentCodes(format).value_or("") + ")" + (returnsBool ? "Z" : "V");
}

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes are negative and would pass for control characters in
        // the test below. As unsigned values they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool setting(const char* key)
{
    // Settings count as on until the player turns them off: true is the answer both before the
    // user data exists and when the key was never stored. The instance is checked first so that
    // shared() is not used too early.
    return !kxUserData::getInstance() || UserData::shared().commondata_get<bool>(key, true);
}

} // namespace

JavaSide::JavaSide(JavaSideOptions options) : m_options(std::move(options))
{
    registerMethods();
    // Queued rather than sent from the constructor, so the game hears it when the scheduler runs.
    later([this] { tellVideoState(); });
}

// As a network says when its video is loaded or used up, so offers can show or hide.
void JavaSide::tellVideoState() const
{
    engine::java::callNative(classPath("kxAppodeal"), "nativeVideoState", {videosAvailable(), m_options.videoReward});
}

// The registered methods and the timer capture this, so both go before the members do. The break's
// callback uses this object too, which is why the break is skipped while m_break and the options
// still exist.
JavaSide::~JavaSide()
{
    engine::java::clearStaticMethods();
    engine::Director::shared().getScheduler().unschedule(kLaterKey, this);
    if (m_break)
        m_break->skip();
}

std::string JavaSide::analyticsPath() const { return m_options.dataDir + "/" + kAnalyticsFile; }
std::string JavaSide::testStorePath() const { return m_options.dataDir + "/" + kTestStoreFile; }

// A running break counts as no video, so the answer changes when m_break is set or cleared;
// showVideo() reports the state after both.
bool JavaSide::videosAvailable() const { return m_options.videos && setting(kVideosSetting) && !m_break; }

void JavaSide::later(std::function<void()> work)
{
    m_later.push_back(std::move(work));
    auto& scheduler = engine::Director::shared().getScheduler();
    // runLater() does not remove the timer, so this check keeps a second one from being added
    // under the same key.
    if (!scheduler.isScheduled(kLaterKey, this))
        scheduler.schedule([this](float) { runLater(); }, this, 0, false, kLaterKey);
}

void JavaSide::runLater()
{
    std::vector<std::function<void()>> work;
    // The work may call later() again. Swapping the queue out keeps that from growing the vector
    // being walked; the new work waits for the next run, and the order of arrival is kept.
    work.swap(m_later);
    for (auto& w : work)
        w();
}

// The format strings give the argument types and the last flag marks a boolean result. Together
// they form the signature a method is registered under, so they matter even for handlers that
// ignore their arguments.
void JavaSide::registerMethods()
{
    auto method = [](const char* cls, const char* name, const char* format, engine::java::Method handler,
                     bool returnsBool = false) {
        engine::java::registerStaticMethod(classPath(cls), name, signature(format, returnsBool), std::move(handler));
    };
    // Makes a handler that just logs. It keeps the bare pointer to the text, so pass string
    // literals, which live as long as the program.
    auto nothing = [](const char* what) {
        return [what](const Args&) -> Value {
            engine::log("host: %s: never shown on desktop", what);
            return {};
        };
    };
    auto no = [](const Args&) -> Value { return false; };

    method("kxAppodeal", "isVideoLoaded", "", [this](const Args&) -> Value { return videosAvailable(); }, true);
    method("kxAppodeal", "showVideo", "", [this](const Args&) -> Value {
        later([this] { showVideo(); });
        return {};
    });
    method("kxAppodeal", "isInterstitialLoaded", "", no, true);
    method("kxAppodeal", "showInterstitial", "", nothing("interstitial"));
    method("kxAppodeal", "showBanner", "", nothing("banner"));
    method("kxAppodeal", "hideBanner", "", [](const Args&) -> Value { return {}; });

    method("Flurry", "initialization", "", [](const Args&) -> Value { return {}; });
    method("Flurry", "logEvent", "%s%s", [this](const Args& a) -> Value {
        logEvent(engine::java::asString(engine::java::arg(a, 0)), engine::java::asString(engine::java::arg(a, 1)));
        return {};
    });

    // This form carries no id, so the entry keeps the default one, and repeated calls add further
    // entries.
    method("PushNotification", "createNotification", "%s%d", [this](const Args& a) -> Value {
        Notification n{engine::java::asString(engine::java::arg(a, 0)), engine::java::asInt(engine::java::arg(a, 1))};
        engine::log("host: notification [%s] in %d s recorded (it would show while the game is closed)", n.name.c_str(),
                    n.seconds);
        // Moved only after the log line above has used the name.
        m_notifications.push_back(std::move(n));
        return {};
    });
    method("PushNotification", "createNotificationPredefined", "%s%d%d", [this](const Args& a) -> Value {
        Notification n{engine::java::asString(engine::java::arg(a, 0)), engine::java::asInt(engine::java::arg(a, 1)),
                       engine::java::asInt(engine::java::arg(a, 2))};
        // A predefined notification replaces the earlier one with the same id, so scheduling it
        // twice leaves one entry with the new delay.
        std::erase_if(m_notifications, [&](const Notification& o) { return o.id == n.id; });
        engine::log("host: notification %d [%s] in %d s recorded", n.id, n.name.c_str(), n.seconds);
        m_notifications.push_back(std::move(n));
        return {};
    });
    method("PushNotification", "cancelNotification", "%d", [this](const Args& a) -> Value {
        const int id = engine::java::asInt(engine::java::arg(a, 0));
        std::erase_if(m_notifications, [&](const Notification& o) { return o.id == id; });
        engine::log("host: notification %d cancelled", id);
        return {};
    });
    method("PushNotification", "cancelNotificationPredefined", "%s", [this](const Args& a) -> Value {
        const std::string name = engine::java::asString(engine::java::arg(a, 0));
        // Matches by name alone, so it removes entries of both create calls, and several at once
        // if they share the name.
        std::erase_if(m_notifications, [&](const Notification& o) { return o.name == name; });
        engine::log("host: notification [%s] cancelled", name.c_str());
        return {};
    });

    auto notSignedIn = [](const char* what) {
        return [what](const Args&) -> Value {
            engine::log("host: %s: %s", what, kNotSignedIn);
            return {};
        };
    };
    method("PlayServises", "connect", "", notSignedIn("game services"));
    method("PlayServises", "achievementsUnlock", "%s", notSignedIn("game services"));
    method("PlayServises", "achievementsIncrement", "%s%d", notSignedIn("game services"));
    method("PlayServises", "achievementsOpen", "", notSignedIn("game services"));
    method("PlayServises", "leaderboardRecord", "%s%d", notSignedIn("game services"));
    method("PlayServises", "leaderboardOpen", "", notSignedIn("game services"));
    method("Facebook", "login", "", notSignedIn("social"));
    method("Facebook", "logout", "", [](const Args&) -> Value { return {}; });
    method("Facebook", "isLogged", "", no, true);
    method("Facebook", "share", "%s%s%s", notSignedIn("social"));
    method("Facebook", "shareLink", "%s%s%s", notSignedIn("social"));

    method("AppActivity", "openUrl", "%s", [](const Args& a) -> Value {
        engine::Device::openURL(engine::java::asString(engine::java::arg(a, 0)));
        return {};
    });
    method("AppActivity", "openStoreUrl", "", [](const Args&) -> Value {
        engine::log("host: this edition has no store page");
        return {};
    });

    method("InApps", "requestDetails", "%s", [this](const Args& a) -> Value {
        const std::string id = engine::java::asString(engine::java::arg(a, 0));
        // The id is copied into the queued work, because the handler's local string is gone by the
        // time the work runs.
        later([this, id] { requestDetails(id); });
        return {};
    });
    method("InApps", "purchase", "%s", [this](const Args& a) -> Value {
        const std::string id = engine::java::asString(engine::java::arg(a, 0));
        later([this, id] { purchase(id); });
        return {};
    });
    // Runs at once, unlike a purchase, since consume() sends no callback to the game.
    method("InApps", "consume", "%s", [this](const Args& a) -> Value {
        consume(engine::java::asString(engine::java::arg(a, 0)));
        return {};
    });
    // The local store holds nothing and knows of no purchase; only the test store answers.
    method("InApps", "isReady", "", [this](const Args&) -> Value { return m_options.testStore; }, true);
    method("InApps", "isPurchased", "%s",
           [this](const Args& a) -> Value { return isPurchased(engine::java::asString(engine::java::arg(a, 0))); },
           true);
}

void JavaSide::showVideo()
{
    const std::string cls = classPath("kxAppodeal");
    // One break at a time: a second request is answered as not watched, with no reward, and the
    // running break goes on.
    if (m_break) {
        engine::java::callNative(cls, "nativeFinishedVideo", {false, 0});
        return;
    }
    // The class path is captured by value, since the callback outlives this function.
    m_break = BonusBreak::show(m_options.videoSeconds, [this, cls](bool watched) {
        // Cleared before the game is told, so a video counts as available again both for the
        // game's reaction and for tellVideoState() below.
        m_break = nullptr;
        engine::log("host: the bonus break was %s", watched ? "waited out" : "skipped");
        // The reward is paid only for a break waited out to the end; a skipped one reports 0.
        engine::java::callNative(cls, "nativeFinishedVideo", {watched, watched ? m_options.videoReward : 0});
        tellVideoState();
    });
    // No break could be shown. The game still gets its finish callback, so it is not left waiting.
    if (!m_break) {
        engine::java::callNative(cls, "nativeFinishedVideo", {false, 0});
        return;
    }
    // Sent once m_break is set, so a game that asks about videos from this callback hears that
    // none is available.
    engine::java::callNative(cls, "nativeStartVideo", {true});
    tellVideoState();
}

// Appends one JSON object on its own line, with the values as strings: event "win" with the
// parameter level=3 becomes {"event":"win","level":"3"}. Nothing is written while the analytics
// setting is off.
void JavaSide::logEvent(const std::string& event, const std::string& parameters)
{
    if (!setting(kAnalyticsSetting))
        return;
    const ParamCollection params(parameters);
    std::string line = "{\"event\":" + jsonString(event);
    for (const auto& [key, value] : params)
        if (key != "event")
            line += "," + jsonString(key) + ":" + jsonString(value);
    line += "}\n";
    const std::string path = analyticsPath();
    // Opened in append mode and closed again for each event, so earlier lines stay and no handle
    // is kept between events.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        engine::log("host: cannot append to [%s]; the event [%s] is dropped", path.c_str(), event.c_str());
        return;
    }
    std::fputs(line.c_str(), file);
    std::fclose(file);
}

// Reads the catalogue on first use and returns null for an unknown id. The pointer leads into the
// map and belongs to it; callers must not free it.
const JavaSide::Product* JavaSide::product(const std::string& id)
{
    if (!m_catalogueRead) {
        // Set before loading, so a catalogue that cannot be read is not tried again; it stays
        // empty and no id is known.
        m_catalogueRead = true;
        pugi::xml_document doc = loadDoc(inapp::kCatalogue);
        pugi::xml_node root = doc.document_element();
        const std::string prefix = root.attribute("prefix").as_string();
        // The full id is the prefix joined to the name: prefix "shop." and name "gems" give
        // "shop.gems". A missing price counts as 0 and a missing currency as USD, and of two
        // products with the same name the later one wins.
        for (pugi::xml_node p : root.children("product"))
            m_catalogue[prefix + p.attribute("name").as_string()] =
                Product{p.attribute("price").as_float(0), p.attribute("currency").as_string("USD"),
                        p.attribute("title").as_string(), p.attribute("description").as_string()};
    }
    auto it = m_catalogue.find(id);
    return it == m_catalogue.end() ? nullptr : &it->second;
}

// The first callback argument is the result, 0 for found and 1 for unknown. An unknown product
// gets only its id back, without the price and text fields.
void JavaSide::requestDetails(const std::string& id)
{
    const std::string cls = classPath("InApps");
    const Product* p = product(id);
    if (!p) {
        engine::log("host: the store has no product [%s]", id.c_str());
        engine::java::callNative(cls, "nativeResultDetails", {1, id});
        return;
    }
    char price[32];
    // The price is sent both as a number and as text with two decimals, so 0.99 also goes out as
    // "$0.99".
    std::snprintf(price, sizeof price, "$%.2f", static_cast<double>(p->price));
    engine::java::callNative(cls, "nativeResultDetails",
                             {0, id, p->price, std::string(price), p->currency, p->title, p->description});
}

// Every path ends in exactly one nativeResultPurchase. On success, code 0, the third argument is
// the purchase token; on failure, code 1, it is the reason.
void JavaSide::purchase(const std::string& id)
{
    const std::string cls = classPath("InApps");
    if (!product(id)) {
        engine::java::callNative(cls, "nativeResultPurchase", {1, id, std::string("no such product"), 0});
        return;
    }
    if (!m_options.testStore) {
        engine::log("host: [%s] is not available in this edition", id.c_str());
        engine::java::callNative(cls, "nativeResultPurchase", {1, id, std::string("not available in this edition"), 0});
        return;
    }
    std::map<std::string, std::string> bought = readBought();
    if (bought.count(id)) {
        // As a real store: a product bought and not consumed cannot be bought again.
        engine::java::callNative(cls, "nativeResultPurchase", {1, id, std::string("already owned"), 0});
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Microseconds since the clock's epoch tell purchases made at different moments apart.
    const std::string token = "test-" + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    bought[id] = token;
    // Success is reported only after the purchase is stored. The map is a local copy, so a failed
    // write needs no undoing in memory.
    if (!writeBought(bought)) {
        engine::java::callNative(cls, "nativeResultPurchase", {1, id, std::string("the test store cannot write"), 0});
        return;
    }
    engine::log("host: test store: [%s] bought (%s)", id.c_str(), token.c_str());
    engine::java::callNative(cls, "nativeResultPurchase", {0, id, token, 0});
}

void JavaSide::consume(const std::string& id)
{
    if (!m_options.testStore)
        return;
    std::map<std::string, std::string> bought = readBought();
    // Nothing was removed, so the file need not be rewritten.
    if (bought.erase(id) == 0)
        return;
    if (writeBought(bought))
        engine::log("host: test store: [%s] consumed", id.c_str());
}

// Without the test store the answer is false, and the file is not even read.
bool JavaSide::isPurchased(const std::string& id) { return m_options.testStore && readBought().count(id) != 0; }

std::map<std::string, std::string> JavaSide::readBought() const
{
    std::map<std::string, std::string> bought;
    atomic_file::ReadResult read = atomic_file::read(testStorePath());
    // A file that is missing or cannot be read means no purchases, which is the normal state
    // before the first one.
    if (read.status != atomic_file::ReadStatus::Ok)
        return bought;
    pugi::xml_document doc;
    if (!doc.load_buffer(read.bytes.data(), read.bytes.size())) {
        engine::log("host: the test store's file [%s] is unreadable; it holds nothing", testStorePath().c_str());
        return bought;
    }
    for (pugi::xml_node p : doc.document_element().children("purchase"))
        bought[p.attribute("id").as_string()] = p.attribute("token").as_string();
    return bought;
}

// Rewrites the whole list from the map, so callers must pass all purchases and not just the new
// one. An empty map gives a bare root element, which reads back as no purchases.
bool JavaSide::writeBought(const std::map<std::string, std::string>& bought) const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("purchases");
    for (const auto& [id, token] : bought) {
        pugi::xml_node p = root.append_child("purchase");
        p.append_attribute("id") = id.c_str();
        p.append_attribute("token") = token.c_str();
    }
    // The XML is built in memory first, so the file gets the finished text in a single write,
    // whose result tells the caller whether it was stored.
    std::ostringstream out;
    doc.save(out, "  ");
    return atomic_file::write(testStorePath(), out.str(), "");
}

} // namespace host
