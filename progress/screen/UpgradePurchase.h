// Buying a unit's permanent upgrade with crystals, and the questions the
// upgrade screen and the garage badge ask before it.
//
// Crystals live in the user data and learned upgrades in the model file, two
// files that cannot be written together. A purchase therefore writes, in one
// save of the user data, the lower crystal count and a record of what was
// bought; then the model; then it clears the record. A start-up that finds
// the record learns that upgrade (the crystals are already gone), so a crash
// at any point neither loses the crystals nor gives the upgrade away.
#pragma once
#include "framework/base/IntrusivePtr.h"
#include "framework/base/Observer.h"
#include "progress/model/Data.h"

#include <string>
#include <string_view>
#include <vector>

class UpgradePurchase {
public:
    enum class Verdict {
        Bought,
        UnknownUnit,
        UnknownUpgrade,
        Learned,
        Locked,     // a condition is not learned yet
        BadPrice,   // a negative price
        TooFewCrystals,
        NotStored,  // the model or the user data cannot be written this run
    };

    // The user-data keys of a purchase that is under way.
    static constexpr std::string_view kPendingUnit = "upgrade_pending_unit";
    static constexpr std::string_view kPendingUpgrade = "upgrade_pending_name";

    // What buying would answer now; changes nothing.
    [[nodiscard]] static Verdict check(const std::string& unit, const std::string& upgrade);
    // Checks everything first; on Bought the crystals are taken, the upgrade
    // learned and both stored.
    static Verdict buy(const std::string& unit, const std::string& upgrade);
    // Finishes a purchase that a crash interrupted; start-up calls it.
    static void completePending();

    // Available, not learned, a price of 0 or more and no more than the crystals owned.
    [[nodiscard]] static bool isBuyable(const tz::DataUnit& unit, const tz::DataUpgrade& upgrade);
    // Buyable upgrades over every upgradable unit.
    [[nodiscard]] static int countBuyable();
    // The units of the static data with upgrades to learn, in name order.
    [[nodiscard]] static std::vector<IntrusivePtr<tz::DataUnit>> upgradableUnits();

    // Told after every purchase, once the upgrade is learned and stored.
    static inline Observer<void()> purchased;
};
