// The native side of the platform's store. Answers come back from the store's
// thread, wait in a queue, and reach their handlers on the main thread in a
// per-frame update; every request gets exactly one answer.
//
//   inapp::details(id, [](const inapp::SkuDetails& d) { ... });   // cached once known
//   inapp::purchase(id, [](const inapp::PurchaseResult& r) { ... });
//   inapp::confirm(id);                                           // consume after crediting
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace inapp {

enum class Result { Success = 0, Failure = 1 };

struct SkuDetails {
    float price = -1; // unknown
    std::string priceText;
    std::string productId;
    std::string title;
    std::string description;
    std::string currency;
    Result result = Result::Failure;
};

struct PurchaseResult {
    Result result = Result::Failure;
    std::string productId;
    // The store's purchase token on success, the reason on failure.
    std::string text;
    int code = 0;
};

using DetailsHandler = std::function<void(const SkuDetails&)>;
using PurchaseHandler = std::function<void(const PurchaseResult&)>;

void details(const std::string& id, DetailsHandler handler);
// While a purchase is pending, another one fails at once. The store's next
// answer, whatever product it names, answers the pending purchase.
void purchase(const std::string& id, PurchaseHandler handler);
void confirm(const std::string& id);
// Whether a store is there and answering; when it is not, what it holds is unknown
// (loadNotConsumedProducts then reports nothing, which does not mean nothing is held).
[[nodiscard]] bool isReady();
// The catalogue's products that the store holds as bought and not consumed.
[[nodiscard]] std::vector<std::string> loadNotConsumedProducts();
// Every product id of the store catalogue ("ini/store.xml": its prefix and product names).
[[nodiscard]] std::vector<std::string> fetch();
// "4.99 EUR" unless the store's own text already suits the currency.
[[nodiscard]] std::string priceText(const SkuDetails& details);

// Hands the queued answers to their handlers; scheduled every frame under "inapps".
void update();
// Drops the cache, the waiting requests and the queue (a test's fresh start).
void reset();

inline constexpr std::string_view kCatalogue = "ini/store.xml";

} // namespace inapp
