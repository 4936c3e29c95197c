// The bank's side of store purchases: what a pack credits and the crediting
// itself, for a purchase just made and for one paid but not yet credited
// when the game last stopped. A credit is remembered in the same save as the
// currency it adds, until a launch sees the store no longer holds the
// purchase, so a kill at any point or a failed consume neither loses a paid
// pack nor credits it twice.
#pragma once
#include "services/inapp.h"

#include <string>
#include <string_view>

class Bank {
public:
    static constexpr std::string_view kParamsFile = "ini/layers/bank/default_params.xml";
    static constexpr std::string_view kRestoredDialog = "ini/dialogs/purchase_restored.xml";

    // The parameter entry's "value"; 0 without one.
    [[nodiscard]] static int getCountForProduct(const std::string& id);
    // Offered now: an entry exists and after_level <= passed levels <= max_level.
    [[nodiscard]] static bool isAvailabled(const std::string& id);
    // Credits a successful purchase of a pack (crystals for "gold"N, gold for
    // "level"N), consuming it at the store when consume is set. False, and
    // nothing credited, for anything else.
    static bool dispatchPurchase(const inapp::PurchaseResult& result, bool consume);
    // At launch: the first purchase the store still holds that was never
    // credited is credited, consumed and announced on the running scene; one
    // credited before a kill is only consumed. Returns the id credited, empty
    // when none was; later ones wait for the next launch.
    static std::string creditNotConsumed();
    // Clears the marks of purchases the store, answering, no longer holds. A
    // purchase screen calls it before buying a pack again: a stale mark would
    // count a new purchase killed before its credit as credited.
    static void forgetConsumed();

    // The user-data key that says a purchase of the product was credited and awaits its consumption.
    [[nodiscard]] static std::string creditedKey(std::string_view id);
};
