/*
 * Sells upgrades for crystals across two separate stores, the user data with the balance and the
 * model with what is learned. A pending record is saved together with the payment and cleared
 * after the model is written, so an interruption between the two saves can be repaired by
 * completePending. check decides without changing anything, and buy acts on its verdict. The
 * counting functions serve screens that mark what can be afforded.
 */
#include "progress/screen/UpgradePurchase.h"

#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/store/UserData.h"

namespace {

const char* describe(UpgradePurchase::Verdict verdict)
{
    using V = UpgradePurchase::Verdict;
    switch (verdict) {
    case V::Bought: return "bought";
    case V::UnknownUnit: return "the upgrade data has no such unit";
    case V::UnknownUpgrade: return "the unit has no such upgrade";
    case V::Learned: return "it is learned already";
    case V::Locked: return "its conditions are not learned yet";
    case V::BadPrice: return "its price is negative";
    case V::TooFewCrystals: return "too few crystals";
    case V::NotStored: return "the model file cannot be written this run";
    }
    return "";
}

void clearPending(UserData& data)
{
    // Changes the values in memory; callers save when the cleared record has to reach the disk.
    data.write(UpgradePurchase::kPendingUnit, "");
    data.write(UpgradePurchase::kPendingUpgrade, "");
}

// Puts back what was learned in memory when the purchase could not be stored.
void forget(tz::Model& model, const std::string& unit, const std::string& upgrade)
{
    // Looks up without creating, so a missing unit or upgrade entry is left missing.
    if (IntrusivePtr<tz::ModelUnit> entry = model.unit(unit))
        if (auto it = entry->upgrades.find(upgrade); it != entry->upgrades.end() && it->second)
            it->second->is_learn = false;
}

} // namespace

UpgradePurchase::Verdict UpgradePurchase::check(const std::string& unitName, const std::string& upgradeName)
{
    IntrusivePtr<tz::DataUnit> unit = DataStorage::shared().findUnit(unitName);
    if (!unit)
        return Verdict::UnknownUnit;
    IntrusivePtr<tz::DataUpgrade> upgrade = unit->upgrade(upgradeName);
    if (!upgrade)
        return Verdict::UnknownUpgrade;
    // The order decides which reason is reported: a learned upgrade counts as learned even when
    // the balance is too low, and a locked one as locked.
    ModelStorage& model = ModelStorage::shared();
    if (model.is_learned(unitName, upgradeName))
        return Verdict::Learned;
    if (!upgrade->is_availabled(model, *unit))
        return Verdict::Locked;
    // Subtracting a negative price would raise the balance.
    if (upgrade->gems < 0)
        return Verdict::BadPrice;
    // An exact balance is enough: 30 crystals buy an upgrade priced 30.
    if (ScoreCounter::shared().getMoney(kScoreCrystals) < upgrade->gems)
        return Verdict::TooFewCrystals;
    if (!model.saving())
        return Verdict::NotStored;
    // Means that the purchase may go ahead; nothing has been charged or learned yet.
    return Verdict::Bought;
}

UpgradePurchase::Verdict UpgradePurchase::buy(const std::string& unitName, const std::string& upgradeName)
{
    const Verdict verdict = check(unitName, upgradeName);
    if (verdict != Verdict::Bought) {
        // Too few crystals is an ordinary outcome that the caller shows to the player, so it is
        // not logged.
        if (verdict != Verdict::TooFewCrystals)
            engine::log("UpgradePurchase: [%s] of [%s] is not bought: %s", upgradeName.c_str(), unitName.c_str(),
                        describe(verdict));
        return verdict;
    }
    // Both lookups are used without null checks because check has just found the unit and the
    // upgrade.
    const int price = DataStorage::shared().findUnit(unitName)->upgrade(upgradeName)->gems;
    ModelStorage& model = ModelStorage::shared();
    UserData& data = UserData::shared();
    ScoreCounter& counters = ScoreCounter::shared();

    // One record at a time: an earlier purchase the model file did not take
    // (learned in memory) is written first, or its record would be lost.
    if (!data.get_str(kPendingUnit).empty() || !data.get_str(kPendingUpgrade).empty()) {
        // Nothing has been charged at this point, so a failed write can simply refuse the new
        // purchase and keep the old record.
        if (!model.save()) {
            engine::log("UpgradePurchase: [%s] of [%s] is not bought: the model file still lacks the last purchase",
                        upgradeName.c_str(), unitName.c_str());
            return Verdict::NotStored;
        }
        clearPending(data);
    }

    // Learned in memory first, so the crystal listeners count with it.
    model.learn(unitName, upgradeName);
    // Written before the crystals are taken, because subMoney already saves: a stored payment then
    // has its record beside it. With the order reversed, a stop in between would cost the crystals
    // and leave no trace of the upgrade.
    data.write(kPendingUnit, unitName);
    data.write(kPendingUpgrade, upgradeName);
    counters.subMoney(kScoreCrystals, price, true);
    // The counter saved already but does not say whether it could; ask again.
    if (!data.save()) {
        engine::log("UpgradePurchase: the user data cannot be written; [%s] of [%s] is not bought",
                    upgradeName.c_str(), unitName.c_str());
        // Undone before the crystals return, so listeners called by addMoney see the upgrade as
        // not learned and the full balance together.
        forget(model, unitName, upgradeName);
        clearPending(data);
        counters.addMoney(kScoreCrystals, price, true);
        return Verdict::NotStored;
    }
    if (!model.save()) {
        // The record stays; the next start-up writes the model.
        engine::log("UpgradePurchase: [%s] of [%s] is learned for this run; the model file is written at the next "
                    "start", upgradeName.c_str(), unitName.c_str());
    } else {
        clearPending(data);
        data.save();
    }
    // Also sent when the model file could not be written, since the upgrade is paid for and counts
    // in memory.
    purchased.pushevent();
    return Verdict::Bought;
}

// Finishes a purchase whose payment was stored but whose model write is not confirmed. It takes no
// crystals, and calling it again without a record does nothing.
void UpgradePurchase::completePending()
{
    UserData& data = UserData::shared();
    const std::string unit = data.get_str(kPendingUnit);
    const std::string upgrade = data.get_str(kPendingUpgrade);
    if (unit.empty() && upgrade.empty())
        return;
    if (unit.empty() || upgrade.empty()) {
        engine::log("UpgradePurchase: a half-written purchase record (unit [%s], upgrade [%s]) is dropped",
                    unit.c_str(), upgrade.c_str());
        clearPending(data);
        data.save();
        return;
    }
    ModelStorage& model = ModelStorage::shared();
    // If the model already holds the upgrade, the stop came after its save, and just the record
    // remains to be cleared.
    if (!model.is_learned(unit, upgrade)) {
        model.learn(unit, upgrade);
        // The record is kept on failure, so a later call can try again.
        if (!model.save()) {
            engine::log("UpgradePurchase: [%s] of [%s] was paid for and is learned, but the model file still cannot "
                        "be written", upgrade.c_str(), unit.c_str());
            return;
        }
        engine::log("UpgradePurchase: [%s] of [%s] was paid for before the game stopped; it is learned now",
                    upgrade.c_str(), unit.c_str());
    }
    clearPending(data);
    data.save();
}

// Uses the availability, learned and price rules of check for objects already in hand, but does
// not ask whether the model can be saved. A mark can therefore show for an upgrade that buy
// answers with NotStored.
bool UpgradePurchase::isBuyable(const tz::DataUnit& unit, const tz::DataUpgrade& upgrade)
{
    const ModelStorage& model = ModelStorage::shared();
    return upgrade.is_availabled(model, unit) && !model.is_learned(unit.name, upgrade.name) && upgrade.gems >= 0 &&
           upgrade.gems <= ScoreCounter::shared().getMoney(kScoreCrystals);
}

int UpgradePurchase::countBuyable()
{
    int count = 0;
    // Each upgrade is compared with the whole balance: with 50 crystals, two upgrades priced 40
    // count as 2, though one purchase uses up the money for the other.
    for (const auto& unit : upgradableUnits())
        for (const auto& upgrade : unit->upgrades)
            if (upgrade && isBuyable(*unit, *upgrade))
                ++count;
    return count;
}

std::vector<IntrusivePtr<tz::DataUnit>> UpgradePurchase::upgradableUnits()
{
    std::vector<IntrusivePtr<tz::DataUnit>> units;
    // Keeps the order of the data's unit container; null entries and units without upgrades are
    // skipped, so callers may use the pointers directly.
    for (const auto& [name, unit] : DataStorage::shared().units)
        if (unit && !unit->upgrades.empty())
            units.push_back(unit);
    return units;
}
