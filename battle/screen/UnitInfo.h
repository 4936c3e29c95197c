// The icon of a unit the player meets for the first time, down the right
// edge of the battle screen; a tap opens the unit's page and the icons
// below move up into its place.
#pragma once
#include "framework/MenuExt.h"

#include <string>

class UnitInfo : public MenuExt {
public:
    static constexpr const char* kDirectory = "ini/unitinfo/";
    static constexpr const char* kIconFile = "ini/unitinfo/unitinfoicon.xml";

    static engine::IntrusivePtr<UnitInfo> create(const std::string& unitName);
    bool init(const std::string& unitName);
    kxCallback get_callback_by_description(std::string_view description) override;

    [[nodiscard]] const std::string& getPath() const { return m_path; }
    [[nodiscard]] static std::string pathOf(const std::string& unitName) { return kDirectory + unitName + ".xml"; }
    // Pushes the unit's page over the running scene.
    static void showPage(const std::string& path);

private:
    void showInfo();

    std::string m_path;
};
