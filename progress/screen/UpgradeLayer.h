// The garage: a column of unit buttons, up to twelve upgrade slots for the
// selected unit and an info panel with the unit's level-1 figures and what
// the selected upgrade would add. Node files build it as "upgradelayer"; the
// file provides "towers/<unit>" buttons (each with an "add" mark), "upgrades"
// with the slots "0" to "11", and "info" with "icon", "name", the figure
// lines "damage", "rate", "radius", "critvalue", "cost" and the nodes
// "upgrade_selected" ("name", "value", "cost", "button_upgrade") and
// "upgrade_not_selected".
#pragma once
#include "framework/LayerExt.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/kxMenuItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace tz {
class DataUnit;
class DataUpgrade;
} // namespace tz

class UpgradeLayer : public LayerExt {
public:
    static constexpr int kSlots = 12;
    static constexpr std::string_view kFile = "ini/upgrade/layer.xml";
    // Shown while there is no bank to sell crystals.
    static constexpr std::string_view kNoCrystalsFile = "ini/upgrade/nocrystals.xml";
    static constexpr std::string_view kFirstUnit = "scorp";
    static constexpr std::string_view kSelectedButton = "images/upgrade/icon01.png";
    static constexpr std::string_view kOtherButton = "images/upgrade/icon02.png";

    static constexpr float kSelectedScale = 1.15f;

    static engine::IntrusivePtr<UpgradeLayer> create();
    ~UpgradeLayer() override;

    void onLoaded() override;
    // "resources" lists the atlases the garage's pictures come from.
    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;
    kxCallback get_callback_by_description(std::string_view description) override;

    void select(const std::string& unit);
    void selectUpgrade(int index, kxMenuItem* item);
    void upgrade();
    void fetchUpgrades();
    void fetchInfo();
    void showNotifications();
    void onUnitChanged();
    [[nodiscard]] std::vector<IntrusivePtr<tz::DataUnit>> getUpgradableUnits() const;

    [[nodiscard]] const std::string& selectedUnit() const { return m_unit; }
    [[nodiscard]] int selectedUpgrade() const { return m_upgradeIndex; }

private:
    [[nodiscard]] IntrusivePtr<tz::DataUnit> unitData() const;
    [[nodiscard]] IntrusivePtr<tz::DataUpgrade> upgradeAt(int index) const;
    [[nodiscard]] engine::Node* info(std::string_view path);
    void showTooFewCrystals();

    std::string m_unit;
    int m_upgradeIndex = -1;
    engine::IntrusivePtr<kxMenuItem> m_upgradeItem;
};
