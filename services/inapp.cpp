/*
 * Asks the platform's store for product details and purchases through static Java methods and
 * brings the answers back to the callers. A request leaves its handler in the Bridge and calls
 * Java; the natives turn the reply into an Answer and queue it; update, run by the scheduler,
 * takes the queue and passes its entries to deliverDetails or deliverPurchase, which find the
 * handler and call it. The mutex covers the queue alone, so the cache, the waiting handlers and
 * the pending purchase must stay on the thread that runs update.
 */
#include "services/inapp.h"

#include "engine/base/Log.h"
#include "engine/platform/JavaBridge.h"
#include "engine/scene/Director.h"
#include "progress/store/ProtectedFiles.h"
#include "services/JavaBind.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

namespace inapp {
namespace {

constexpr const char* kClass = "InApps";
constexpr const char* kUpdateKey = "inapps";

// isPurchase tells which of the two results is filled in. Both default to Failure, so a fresh
// Answer with just a product id is already a failed details answer; details relies on that when
// the Java method is absent.
struct Answer {
    bool isPurchase = false;
    SkuDetails details;
    PurchaseResult purchase;
};

// The bridge lives for the process, as the store's answers may come at any time.
struct Bridge {
    std::mutex mutex; // guards the queue only: the store's thread fills it
    std::vector<Answer> queue;

    std::map<std::string, SkuDetails> cache;
    // An entry exists while a question is open, so the length of its list tells whether the store
    // was already asked.
    std::map<std::string, std::vector<DetailsHandler>> waitingDetails;
    std::optional<std::pair<std::string, PurchaseHandler>> pendingPurchase;
    bool nativesRegistered = false;

    void push(Answer answer)
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(answer));
    }
};

Bridge& bridge()
{
    static Bridge b;
    return b;
}

const engine::java::Value& at(const engine::java::Args& args, size_t i) { return engine::java::arg(args, i); }

Result resultOf(const engine::java::Value& value)
{
    // Only 0 is a success; 1, 2 or -1 all become Failure.
    return engine::java::asInt(value, 1) == 0 ? Result::Success : Result::Failure;
}

void registerNatives()
{
    Bridge& b = bridge();
    if (b.nativesRegistered)
        return;
    b.nativesRegistered = true;
    const std::string cls = JavaBind::classPathOf(kJavaPackage, kClass);
    // (result, id, price, price text, currency, title, description)
    engine::java::registerNative(cls, "nativeResultDetails", [](const engine::java::Args& a) -> engine::java::Value {
        // May run on the store's thread, so it fills a local answer and queues it, and calls no
        // handler.
        Answer answer;
        answer.details.result = resultOf(at(a, 0));
        answer.details.productId = engine::java::asString(at(a, 1));
        answer.details.price = engine::java::asFloat(at(a, 2), -1);
        answer.details.priceText = engine::java::asString(at(a, 3));
        answer.details.currency = engine::java::asString(at(a, 4));
        answer.details.title = engine::java::asString(at(a, 5));
        answer.details.description = engine::java::asString(at(a, 6));
        bridge().push(std::move(answer));
        return {};
    });
    // (result, id, token or reason, code)
    engine::java::registerNative(cls, "nativeResultPurchase", [](const engine::java::Args& a) -> engine::java::Value {
        Answer answer;
        answer.isPurchase = true;
        answer.purchase.result = resultOf(at(a, 0));
        answer.purchase.productId = engine::java::asString(at(a, 1));
        answer.purchase.text = engine::java::asString(at(a, 2));
        answer.purchase.code = engine::java::asInt(at(a, 3));
        bridge().push(std::move(answer));
        return {};
    });
}

void ensureRunning()
{
    registerNatives();
    auto& scheduler = engine::Director::shared().getScheduler();
    // The address serves as the scheduler's target and the value is never read. Being static, it
    // is the same on each call, so isScheduled finds the earlier entry and update is not scheduled
    // twice.
    static const int target = 0;
    if (!scheduler.isScheduled(kUpdateKey, &target))
        scheduler.schedule([](float) { update(); }, &target, 0, false, kUpdateKey);
}

void deliverDetails(SkuDetails details)
{
    Bridge& b = bridge();
    // Done before the cache is filled, so a cached answer later shows the same text as the first
    // one.
    details.priceText = priceText(details);
    // A failure is not cached, so a later request asks the store again.
    if (details.result == Result::Success)
        b.cache[details.productId] = details;
    auto it = b.waitingDetails.find(details.productId);
    if (it == b.waitingDetails.end()) {
        engine::log("inapp: details of [%s] that nobody asked for", details.productId.c_str());
        return;
    }
    // The handlers leave the map before they run: one of them may call details for the same
    // product, which then opens a new list instead of growing the one being walked.
    std::vector<DetailsHandler> handlers = std::move(it->second);
    b.waitingDetails.erase(it);
    for (const DetailsHandler& handler : handlers)
        if (handler)
            handler(details);
}

void deliverPurchase(const PurchaseResult& result)
{
    Bridge& b = bridge();
    if (!b.pendingPurchase) {
        // Paid or not, it stays unconsumed at the store and is credited at the next launch.
        engine::log("inapp: a purchase answer for [%s] that nobody is waiting for; dropped", result.productId.c_str());
        return;
    }
    // The store runs one purchase at a time, so any answer ends the pending one
    // (a failure often names no product); otherwise its wait would never end.
    PurchaseResult answer = result;
    const std::string& pending = b.pendingPurchase->first;
    if (answer.productId != pending) {
        if (answer.result == Result::Success)
            engine::log("inapp: the store sold [%s] while [%s] was pending; it is credited at the next launch",
                        answer.productId.c_str(), pending.c_str());
        // The caller hears about the product it asked for: with "a" pending, a failure that names
        // no product and has code 5 becomes a Failure for "a" with the same text and code.
        answer = PurchaseResult{Result::Failure, pending,
                                answer.result == Result::Success ? "the store answered for another product" : answer.text,
                                answer.code};
    }
    // Cleared before the handler runs, so the handler can start the next purchase; otherwise
    // purchase would refuse it as still pending.
    PurchaseHandler handler = std::move(b.pendingPurchase->second);
    b.pendingPurchase.reset();
    if (answer.result == Result::Failure)
        engine::log("inapp: the purchase of [%s] failed: %s", answer.productId.c_str(), answer.text.c_str());
    if (handler)
        handler(answer);
}

} // namespace

void details(const std::string& id, DetailsHandler handler)
{
    ensureRunning();
    Bridge& b = bridge();
    // A known product is answered inside this call, the others later from update; callers must
    // cope with both.
    if (auto cached = b.cache.find(id); cached != b.cache.end()) {
        if (handler)
            handler(cached->second);
        return;
    }
    auto& waiting = b.waitingDetails[id];
    waiting.push_back(std::move(handler));
    // One question to the store for any number of askers.
    if (waiting.size() > 1)
        return;
    static const JavaBind request(kJavaPackage, kClass, "requestDetails", "%s");
    // Without the Java method the failure goes through the queue like a store's answer, so update
    // calls the handler and the waiting entry is removed in the usual way.
    if (!engine::java::hasStaticMethod(request.classPath(), "requestDetails", request.signature())) {
        Answer failed;
        failed.details.productId = id;
        b.push(std::move(failed));
        return;
    }
    request.call(id);
}

void purchase(const std::string& id, PurchaseHandler handler)
{
    ensureRunning();
    Bridge& b = bridge();
    if (b.pendingPurchase) {
        engine::log("inapp: the purchase of [%s] is refused: [%s] is still pending", id.c_str(),
                    b.pendingPurchase->first.c_str());
        if (handler)
            handler(PurchaseResult{Result::Failure, id, "another purchase is pending", 0});
        return;
    }
    static const JavaBind request(kJavaPackage, kClass, "purchase", "%s");
    if (!engine::java::hasStaticMethod(request.classPath(), "purchase", request.signature())) {
        engine::log("inapp: no store; the purchase of [%s] fails", id.c_str());
        if (handler)
            handler(PurchaseResult{Result::Failure, id, "no store", 0});
        return;
    }
    b.pendingPurchase.emplace(id, std::move(handler));
    request.call(id);
}

void confirm(const std::string& id)
{
    static const JavaBind consume(kJavaPackage, kClass, "consume", "%s");
    consume.call(id);
}

bool isReady()
{
    static const JavaBind ready(kJavaPackage, kClass, "isReady", "", JavaBind::Returns::Bool);
    return ready.callBool();
}

std::vector<std::string> loadNotConsumedProducts()
{
    static const JavaBind isPurchased(kJavaPackage, kClass, "isPurchased", "%s", JavaBind::Returns::Bool);
    std::vector<std::string> ids;
    // Goes by the catalogue: a product that the store holds but the catalogue does not list is not
    // found.
    for (const std::string& id : fetch())
        if (isPurchased.callBool(id))
            ids.push_back(id);
    return ids;
}

std::vector<std::string> fetch()
{
    pugi::xml_document doc = loadDoc(kCatalogue);
    pugi::xml_node root = doc.document_element();
    std::vector<std::string> ids;
    if (!root) {
        engine::log("inapp: no store catalogue [%.*s]; nothing is sold", static_cast<int>(kCatalogue.size()),
                    kCatalogue.data());
        return ids;
    }
    // With prefix "game." and name "gems" the id is "game.gems"; without a prefix attribute it is
    // the bare name.
    const std::string prefix = root.attribute("prefix").as_string();
    for (pugi::xml_node product : root.children("product")) {
        const std::string name = product.attribute("name").as_string();
        if (name.empty())
            continue;
        ids.push_back(prefix + name);
    }
    return ids;
}

std::string priceText(const SkuDetails& details)
{
    // The store's text also stays when there is no currency or the price can't be shown, such as
    // -1 for unknown or NaN. A price of 4.5 in EUR gives "4.50 EUR".
    if (details.currency.empty() || details.currency == "RUB" || details.currency == "USD" || details.price < 0 ||
        !std::isfinite(details.price))
        return details.priceText;
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(details.price));
    return std::string(number) + " " + details.currency;
}

void update()
{
    Bridge& b = bridge();
    std::vector<Answer> answers;
    {
        std::lock_guard lock(b.mutex);
        // Swapped out so that no lock is held while handlers run: a handler may call details,
        // whose push locks the same mutex and would deadlock. What is pushed meanwhile waits for
        // the next update.
        answers.swap(b.queue);
    }
    for (Answer& answer : answers) {
        if (answer.isPurchase)
            deliverPurchase(answer.purchase);
        else
            deliverDetails(std::move(answer.details));
    }
}

// The dropped handlers are never called. The natives and the scheduled update stay in place, so
// new requests work at once.
void reset()
{
    Bridge& b = bridge();
    {
        std::lock_guard lock(b.mutex);
        b.queue.clear();
    }
    b.cache.clear();
    b.waitingDetails.clear();
    b.pendingPurchase.reset();
}

} // namespace inapp
