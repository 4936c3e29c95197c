/*
 * Drives the garage: pick a unit, pick one of its upgrades, buy it. The selection lives in m_unit,
 * m_upgradeIndex and m_upgradeItem; select resets the upgrade part and refills the slots,
 * selectUpgrade marks a slot, and both end in fetchInfo, which redraws the info panel from the
 * static data and the learned model. The purchase itself is left to UpgradePurchase, and its
 * verdict decides what is refreshed. A change in crystals redraws the marks and the panel through
 * an observer.
 */
#include "progress/screen/UpgradeLayer.h"

#include "battle/score/ScoreCounter.h"
#include "battle/screen/ScoreLayer.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "framework/ImageManager.h"
#include "framework/Language.h"
#include "framework/SmartScene.h"
#include "framework/Text.h"
#include "framework/xmlLoader.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/screen/UpgradePurchase.h"
#include "services/Analytics.h"

#include <algorithm>
#include <cmath>

namespace {

// What follows this prefix is the name of the unit to select.
constexpr std::string_view kSelectPrefix = "select:";
constexpr std::string_view kUpgradePrefix = "upgrade";
// A pushed window stays above the garage's own children.
constexpr int kWindowZ = 100;

// Figures are no text keys: a language change must not bring back the first one shown.
void setFigure(engine::Node* node, const std::string& text)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label)
        return;
    // Switched off before the text is set, so the figure is not taken for a key.
    if (auto* localised = dynamic_cast<Text*>(label))
        localised->useLocation(false);
    label->setString(text);
}

void setLocalised(engine::Node* node, const std::string& key)
{
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label)
        return;
    // A Text node keeps the key and can translate it again later; a plain label gets just the
    // translation of this moment.
    if (auto* localised = dynamic_cast<Text*>(label)) {
        localised->setSourceString(key);
        localised->useLocation(true);
    }
    label->setString(Language::shared().string(key));
}

void showNode(engine::Node* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

const std::string& iconOf(const tz::DataUpgrade& upgrade, bool active)
{
    // A reference is returned, so the empty fallback has to outlive the call.
    static const std::string none;
    if (!upgrade.visual)
        return none;
    return active ? upgrade.visual->icon_active : upgrade.visual->icon_non_active;
}

// "+15%" for a share of 0.15. The nudge keeps a share like 0.53, which a
// float holds a hair below, from showing as 52.
std::string percent(float share)
{
    // The share is cut, not rounded: 0.157 gives 15.7 and shows as "+15%". The nudge of 0.001 is
    // too small to lift such a value to the next whole number.
    const double scaled = static_cast<double>(share) * 100;
    return "+" + std::to_string(static_cast<long long>(std::trunc(scaled + (scaled < 0 ? -1e-3 : 1e-3)))) + "%";
}

} // namespace

engine::IntrusivePtr<UpgradeLayer> UpgradeLayer::create() { return engine::create<UpgradeLayer>(); }

// The observer's callback holds this layer, so it must go with it; the tag has to be the one used
// in onLoaded.
UpgradeLayer::~UpgradeLayer() { ScoreCounter::shared().observer(kScoreCrystals).remove(observerTag(this)); }

// Runs once the layout's nodes exist. Units without a button are logged, buttons without a unit
// are hidden, and only then is a first unit selected.
void UpgradeLayer::onLoaded()
{
    LayerExt::onLoaded();
    const auto units = getUpgradableUnits();
    for (const auto& unit : units)
        if (!dynamic_cast<kxMenuItem*>(getChildByPath("towers/" + unit->name)))
            engine::log("UpgradeLayer: the file has no button [towers/%s]; that unit cannot be chosen",
                        unit->name.c_str());
    // Buttons for lines the data does not have yet stay out of sight.
    if (engine::Node* towers = getChildByPath("towers"))
        for (engine::Node* button : towers->getChildren()) {
            // Buttons are matched by node name, so a button in "towers" must be named exactly like
            // its unit.
            const bool known = std::any_of(units.begin(), units.end(),
                                           [&](const auto& unit) { return unit->name == button->getName(); });
            if (!known)
                button->setVisible(false);
        }

    // Crystals decide which units carry a mark, and they can change while the garage is open, for
    // instance through a purchase.
    ScoreCounter::shared().observer(kScoreCrystals).add(observerTag(this), [this](int) {
        showNotifications();
        fetchInfo();
    });

    // Content without the usual first line opens on the first one it has.
    std::string first(kFirstUnit);
    const bool hasFirst =
        std::any_of(units.begin(), units.end(), [&](const auto& unit) { return unit->name == first; });
    // With no upgradable units at all nothing is selected, and m_unit keeps its initial value.
    if (!hasFirst && !units.empty())
        first = units.front()->name;
    if (!units.empty())
        select(first);
    showNotifications();
}

bool UpgradeLayer::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag != "resources")
        return LayerExt::loadXmlEntity(tag, element);
    // Loaded on the spot, unlike on the title screen, which collects its list for a loading bar.
    for (pugi::xml_node atlas : element.child("atlases").children("atlas"))
        ImageManager::shared().load_plist(atlas.attribute("path").as_string(), atlas.attribute("name").as_string());
    return true;
}

kxCallback UpgradeLayer::get_callback_by_description(std::string_view description)
{
    if (description.starts_with(kSelectPrefix)) {
        // Copied into a string because the callback outlives the description it was cut from.
        std::string unit(description.substr(kSelectPrefix.size()));
        return [this, unit](engine::Ref*) { select(unit); };
    }
    // Only the beginning is compared, so any description starting with "upgrade" buys the current
    // selection; the rest of it is not read.
    if (description.starts_with(kUpgradePrefix))
        return [this](engine::Ref*) { upgrade(); };
    return LayerExt::get_callback_by_description(description);
}

std::vector<IntrusivePtr<tz::DataUnit>> UpgradeLayer::getUpgradableUnits() const
{
    return UpgradePurchase::upgradableUnits();
}

// Looked up afresh on each call and null for an unknown name, so callers have to test the result.
IntrusivePtr<tz::DataUnit> UpgradeLayer::unitData() const { return DataStorage::shared().findUnit(m_unit); }

IntrusivePtr<tz::DataUpgrade> UpgradeLayer::upgradeAt(int index) const
{
    IntrusivePtr<tz::DataUnit> unit = unitData();
    // An index of -1 is the state with nothing selected, and a slot past the end of the list has
    // no upgrade; both give null.
    if (!unit || index < 0 || static_cast<size_t>(index) >= unit->upgrades.size())
        return nullptr;
    return unit->upgrades[static_cast<size_t>(index)];
}

engine::Node* UpgradeLayer::info(std::string_view path) { return getChildByPath("info/" + std::string(path)); }

void UpgradeLayer::select(const std::string& name)
{
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(name);
    // Tested before any state changes, so a wrong name leaves the current selection as it was.
    if (!data || data->upgrades.empty()) {
        engine::log("UpgradeLayer: [%s] is no unit with upgrades in the upgrade data", name.c_str());
        return;
    }
    // The name may be a reference to m_unit itself, as when onUnitChanged calls this, so m_unit
    // must not be cleared before this point.
    m_unit = name;
    for (const auto& unit : getUpgradableUnits()) {
        auto* button = dynamic_cast<kxMenuItem*>(getChildByPath("towers/" + unit->name));
        if (!button)
            continue;
        const bool selected = unit->name == name;
        // The chosen unit's button is disabled, so it cannot be tapped again while its unit is
        // shown.
        button->setEnabled(!selected);
        button->setImageNormal(selected ? kSelectedButton : kOtherButton);
    }
    // The index belongs to the previous unit's list and would point at an unrelated upgrade of the
    // new one.
    m_upgradeIndex = -1;
    m_upgradeItem = nullptr;
    fetchUpgrades();
    fetchInfo();
}

void UpgradeLayer::fetchUpgrades()
{
    IntrusivePtr<tz::DataUnit> unit = unitData();
    if (!unit)
        return;
    if (unit->upgrades.size() > kSlots)
        engine::log("UpgradeLayer: [%s] has %zu upgrades; the garage shows the first %d", m_unit.c_str(),
                    unit->upgrades.size(), kSlots);
    const ModelStorage& model = ModelStorage::shared();
    for (int i = 0; i < kSlots; ++i) {
        auto* slot = dynamic_cast<kxMenuItem*>(getChildByPath("upgrades/" + std::to_string(i)));
        if (!slot)
            continue;
        IntrusivePtr<tz::DataUpgrade> upgrade = upgradeAt(i);
        // A unit with fewer upgrades than slots hides the rest and drops their callbacks, which
        // were set for the unit shown before.
        slot->setVisible(upgrade != nullptr);
        if (!upgrade) {
            slot->setCallback(nullptr);
            continue;
        }
        // The slot is this layer's child; the callback dies with it.
        slot->setCallback([this, i, slot](engine::Ref*) { selectUpgrade(i, slot); });
        // A learned upgrade shows its active picture, any other its inactive one.
        slot->setImageNormal(iconOf(*upgrade, model.is_learned(m_unit, upgrade->name)));
    }
}

void UpgradeLayer::selectUpgrade(int index, kxMenuItem* item)
{
    const ModelStorage& model = ModelStorage::shared();
    // The slot chosen before gets its own picture and size back first, while the old index still
    // tells which upgrade it shows. Tapping the same slot again restores it and then marks it
    // anew.
    if (m_upgradeItem && m_upgradeIndex >= 0) {
        if (IntrusivePtr<tz::DataUpgrade> previous = upgradeAt(m_upgradeIndex))
            m_upgradeItem->setImageNormal(iconOf(*previous, model.is_learned(m_unit, previous->name)));
        m_upgradeItem->setScale(1.f);
    }
    m_upgradeIndex = index;
    m_upgradeItem = item;
    // The chosen slot stands out from the learned ones, which share its picture.
    if (item)
        item->setScale(kSelectedScale);
    IntrusivePtr<tz::DataUpgrade> upgrade = upgradeAt(index);
    // An upgrade open for learning is shown with its active picture while chosen, though not yet
    // bought; one that is not open keeps the inactive picture.
    if (item && upgrade && upgrade->is_availabled(model, m_unit))
        item->setImageNormal(iconOf(*upgrade, true));
    fetchInfo();
}

// Safe to call at any time after loading: with no unit it returns at once, and with no upgrade
// selected it fills in the unit's figures and stops.
void UpgradeLayer::fetchInfo()
{
    IntrusivePtr<tz::DataUnit> unit = unitData();
    if (!unit)
        return;
    const ModelStorage& model = ModelStorage::shared();
    // A unit without visual data is formatted with a default object, so the calls below need no
    // null test.
    const tz::VisualUnit visual = unit->visual ? *unit->visual : tz::VisualUnit();
    IntrusivePtr<tz::DataUpgrade> selected = upgradeAt(m_upgradeIndex);
    const bool learned = selected && model.is_learned(m_unit, selected->name);
    // Stands in when there is nothing to preview, so its fields add no bonus. It is a named local
    // because the reference below may bind to it.
    const tz::DataUpgrade none;
    // Only an upgrade still to buy shows as a bracketed bonus.
    const tz::DataUpgrade& preview = selected && !learned ? *selected : none;

    const float damage = unit->get_damage(model, 1);
    const float electroRate = unit->get_electroRate(model, 1);
    const float velocityRate = unit->get_velocityRate(model, 1);
    const float fireDelay = unit->get_fireDelay(model, 1);
    // One line serves three kinds of attack, and the first rate above zero in this order is shown;
    // a unit with none of them shows "0".
    std::string damageLine = "0";
    if (damage > 0)
        damageLine = visual.format_damage(damage, preview.damage);
    else if (electroRate > 0)
        damageLine = visual.format_electro_rate(electroRate, fireDelay, preview.electroRate);
    else if (velocityRate > 0)
        damageLine = visual.format_velocity_rate(velocityRate, preview.velocityRate);
    setFigure(info("damage"), damageLine);
    // Shots a minute, as the battle's menus show them, so towers compare.
    std::string rate = std::to_string(std::lround(unit->get_shotsPerMinute(model, 1))) +
                       Language::shared().string("per_minute");
    // A change of 0.2 appends "(+20%)"; an upgrade that leaves the delay alone, or is already
    // learned, appends nothing.
    if (preview.fireDelay != 0)
        rate += "(" + percent(preview.fireDelay) + ")";
    setFigure(info("rate"), rate);
    setFigure(info("radius"), visual.format_radius(unit->get_radius(model, 1), preview.radius));
    setFigure(info("cost"), visual.format_cost(unit->get_cost(model, 1), preview.cost));
    // The unit's crit is a fraction and an upgrade's is in percent: one unit before formatting.
    setFigure(info("critvalue"), visual.format_crit(unit->get_crit(model, 1), preview.crit / 100));

    if (engine::Node* icon = info("icon"))
        xmlLoader::setProperty(icon, "image", "uniticons::" + m_unit + ".png");
    // The translation key is the unit's name with "_name" added, so each unit needs such an entry
    // in the language files.
    setLocalised(info("name"), m_unit + "_name");

    // Exactly one of the two panels is visible, depending on whether an upgrade is selected.
    showNode(info("upgrade_selected"), selected != nullptr);
    showNode(info("upgrade_not_selected"), selected == nullptr);
    if (!selected)
        return;
    if (selected->visual)
        setLocalised(info("upgrade_selected/name"), selected->visual->name);
    // The first field that is not zero decides the text, so an upgrade with several effects shows
    // only the first in this order. Cost is shown with a minus sign because the field holds a
    // saving, and crit is divided by 100, so 5 is formatted as 0.05.
    std::string value;
    const tz::DataUpgrade& s = *selected;
    if (s.damage != 0)
        value = "+" + visual.format_damage(s.damage, 0);
    else if (s.electroRate != 0)
        value = percent(s.electroRate);
    else if (s.velocityRate != 0)
        value = percent(s.velocityRate);
    else if (s.fireDelay != 0)
        value = percent(s.fireDelay);
    else if (s.radius != 0)
        value = "+" + visual.format_radius(s.radius, 0);
    else if (s.cost != 0)
        value = "-" + visual.format_cost(s.cost, 0) + m_params.get("gold_sign", " &");
    else if (s.crit != 0)
        value = "+" + visual.format_crit(s.crit / 100, 0);
    else if (s.maxTargets != 0)
        value = "+" + std::to_string(s.maxTargets);
    if (!value.empty())
        setFigure(info("upgrade_selected/value"), value);
    setFigure(info("upgrade_selected/cost"), m_params.get("gems_sign", "@ ") + std::to_string(s.gems));
    // The crystals are not looked at here: the button stays visible when there are too few, and
    // tapping it leads to showTooFewCrystals.
    const bool buyable = s.is_availabled(model, m_unit) && !learned;
    showNode(info("upgrade_selected/cost"), buyable);
    showNode(info("upgrade_selected/button_upgrade"), buyable);
}

void UpgradeLayer::upgrade()
{
    IntrusivePtr<tz::DataUpgrade> selected = upgradeAt(m_upgradeIndex);
    if (!selected) {
        engine::log("UpgradeLayer: nothing to learn; no upgrade of [%s] is selected", m_unit.c_str());
        return;
    }
    // Taken before the purchase, because a successful one runs select, which clears the selection;
    // the analytics call still needs to know what was bought.
    const std::string unit = m_unit;
    const std::string name = selected->name;
    const int price = selected->gems;
    // Each verdict has its own refresh: a purchase rebuilds the slots and marks, too few crystals
    // offers a way to get more, and any other refusal only redraws the panel.
    switch (UpgradePurchase::buy(unit, name)) {
    case UpgradePurchase::Verdict::Bought:
        onUnitChanged();
        Analytics::get().upgrade(unit, name, price);
        return;
    case UpgradePurchase::Verdict::TooFewCrystals:
        showTooFewCrystals();
        return;
    default:
        fetchInfo();
        return;
    }
}

void UpgradeLayer::onUnitChanged()
{
    // Selecting the same unit again reloads its slot pictures from the model and leaves no upgrade
    // chosen, so the next purchase needs a new pick.
    select(m_unit);
    showNotifications();
}

void UpgradeLayer::showNotifications()
{
    for (const auto& unit : getUpgradableUnits()) {
        engine::Node* mark = getChildByPath("towers/" + unit->name + "/add");
        if (!mark)
            continue;
        // One buyable upgrade is enough for the mark. An empty entry in the list is skipped, as is
        // a unit whose button has no "add" node.
        bool any = false;
        for (const auto& upgrade : unit->upgrades)
            any = any || (upgrade && UpgradePurchase::isBuyable(*unit, *upgrade));
        mark->setVisible(any);
    }
}

void UpgradeLayer::showTooFewCrystals()
{
    // When a bank has been hooked up it takes over completely, and the window below is not loaded.
    if (ScoreLayer::OpenBank) {
        ScoreLayer::OpenBank();
        return;
    }
    auto window = xmlLoader::load_node<engine::Layer>(kNoCrystalsFile);
    if (!window) {
        engine::log("UpgradeLayer: [%s] gave no layer; too few crystals, nothing bought",
                    std::string(kNoCrystalsFile).c_str());
        return;
    }
    // A SmartScene manages the window as a pushed layer; in any other scene it becomes a child of
    // the garage, drawn above the rest.
    if (SmartScene* scene = getSmartScene())
        scene->pushLayer(window.get(), true);
    else
        addChild(window.get(), kWindowZ);
}
