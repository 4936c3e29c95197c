#include "economy/Bank.h"

#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "framework/DialogConfirm.h"
#include "framework/SmartScene.h"
#include "framework/xmlLoader.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserData.h"
#include "services/kxStatistic.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>

namespace {

pugi::xml_node entry(const pugi::xml_document& doc, const std::string& id)
{
    for (pugi::xml_node child : doc.document_element().children())
        if (id == child.attribute("name").as_string())
            return child;
    return {};
}

// The store's prefix, then "gold" or "level" and one digit 1 to 5.
std::optional<int> counterOf(const std::string& id)
{
    const pugi::xml_document catalogue = loadDoc(inapp::kCatalogue);
    const std::string prefix = catalogue.document_element().attribute("prefix").as_string();
    if (id.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string pack = id.substr(prefix.size());
    auto isPack = [&](std::string_view family) {
        return pack.size() == family.size() + 1 && pack.compare(0, family.size(), family) == 0 && pack.back() >= '1' &&
               pack.back() <= '5';
    };
    if (isPack("gold"))
        return kScoreCrystals;
    if (isPack("level"))
        return kScoreGold;
    return std::nullopt;
}

// Only the credit must not be lost; the player is told when a screen is there to tell.
void announceRestored(const std::string& id)
{
    using macros = xmlLoader::macros;
    const std::optional<int> counter = counterOf(id);
    macros::set("GEMS", counter == kScoreCrystals ? "yes" : "no");
    macros::set("GOLD", counter == kScoreGold ? "yes" : "no");
    macros::set("VALUE", std::to_string(Bank::getCountForProduct(id)));
    auto* scene = dynamic_cast<SmartScene*>(engine::Director::shared().getRunningScene());
    auto dialog = scene ? DialogConfirm::create(Bank::kRestoredDialog, "purchase_restored", false) : nullptr;
    if (!dialog) {
        engine::log("Bank: the restored purchase [%s] is not announced: %s", id.c_str(),
                    scene ? "its dialog did not load" : "no screen of the game runs");
        return;
    }
    scene->pushLayer(dialog.get(), true);
}

} // namespace

std::string Bank::creditedKey(std::string_view id) { return "inapp_credited_" + std::string(id); }

int Bank::getCountForProduct(const std::string& id)
{
    const pugi::xml_document doc = loadDoc(kParamsFile);
    return entry(doc, id).attribute("value").as_int(0);
}

bool Bank::isAvailabled(const std::string& id)
{
    const pugi::xml_document doc = loadDoc(kParamsFile);
    const pugi::xml_node product = entry(doc, id);
    if (!product)
        return false;
    const int passed = UserData::shared().level_getCountPassed();
    return product.attribute("after_level").as_int(0) <= passed && passed <= product.attribute("max_level").as_int(10000);
}

bool Bank::dispatchPurchase(const inapp::PurchaseResult& result, bool consume)
{
    if (result.result != inapp::Result::Success)
        return false;
    const std::optional<int> counter = counterOf(result.productId);
    if (!counter) {
        engine::log("Bank: [%s] is not a pack; nothing credited", result.productId.c_str());
        return false;
    }
    const int amount = getCountForProduct(result.productId);
    UserData& data = UserData::shared();
    // One save holds the credit and its marker.
    data.write(creditedKey(result.productId), true);
    ScoreCounter::shared().addMoney(*counter, amount, true);
    engine::log("Bank: [%s] credited %d to counter %d", result.productId.c_str(), amount, *counter);
    if (consume) {
        // The credit is on disk before the store forgets the purchase (the
        // counter's own save is handed to the writer and may still be waiting).
        if (!data.save()) {
            // Held at the store, the purchase is credited again at the next launch
            // unless a later save takes this credit and its marker to disk.
            engine::log("Bank: [%s] could not be saved; the store keeps the purchase for now", result.productId.c_str());
        } else {
            // The marker stays: the consume may fail at the store, and only a
            // launch that sees the purchase gone may clear it.
            inapp::confirm(result.productId);
        }
    }
    statistic::store_purchase(result.productId);
    return true;
}

void Bank::forgetConsumed()
{
    // A store that is not there reports nothing held; that clears nothing.
    if (!inapp::isReady())
        return;
    UserData& data = UserData::shared();
    const std::vector<std::string> held = inapp::loadNotConsumedProducts();
    bool changed = false;
    for (const std::string& id : inapp::fetch()) {
        if (data.get<bool>(creditedKey(id), false) && std::find(held.begin(), held.end(), id) == held.end()) {
            data.write(creditedKey(id), false);
            changed = true;
        }
    }
    if (changed)
        data.save();
}

std::string Bank::creditNotConsumed()
{
    if (!inapp::isReady()) {
        // Every run of the desktop edition without the test store comes here.
        engine::logDebug("Bank: the store is not answering; purchases it holds wait for a later launch");
        return {};
    }
    forgetConsumed();
    UserData& data = UserData::shared();
    for (const std::string& id : inapp::loadNotConsumedProducts()) {
        if (data.get<bool>(creditedKey(id), false)) {
            engine::log("Bank: [%s] was credited before the game stopped; only consumed now", id.c_str());
            inapp::confirm(id);
            continue;
        }
        inapp::PurchaseResult restored{inapp::Result::Success, id, {}, 0};
        if (dispatchPurchase(restored, true)) {
            engine::log("Bank: [%s] was paid but not credited; credited now", id.c_str());
            announceRestored(id);
            return id;
        }
    }
    return {};
}
