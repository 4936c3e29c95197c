/*
 * Makes a tappable icon that opens a unit's page. The icon file's "showinfo" callback leads to
 * showInfo, which pushes the page, dismisses the icon and then tells the game layer to move the
 * icons.
 */
#include "battle/screen/UnitInfo.h"

#include "battle/screen/GameLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "framework/LayerExt.h"
#include "framework/SmartScene.h"
#include "framework/xmlLoader.h"

engine::IntrusivePtr<UnitInfo> UnitInfo::create(const std::string& unitName)
{
    auto icon = engine::make_intrusive<UnitInfo>();
    if (!icon->init(unitName))
        return nullptr;
    return icon;
}

bool UnitInfo::init(const std::string& unitName)
{
    if (!MenuExt::init())
        return false;
    // The unit name "orc" would give "ini/unitinfo/orc.xml"; the file is not opened until the tap.
    m_path = pathOf(unitName);
    setPosition({0, 0});
    load(kIconFile);
    setName("unitinfo");
    return true;
}

kxCallback UnitInfo::get_callback_by_description(std::string_view description)
{
    if (description == "showinfo")
        return [this](engine::Ref*) { showInfo(); };
    return MenuExt::get_callback_by_description(description);
}

void UnitInfo::showPage(const std::string& path)
{
    // Pages can be pushed on a SmartScene alone; over another kind of scene the request is dropped
    // silently.
    auto* scene = dynamic_cast<SmartScene*>(engine::Director::shared().getRunningScene());
    if (!scene)
        return;
    engine::IntrusivePtr<LayerExt> page = xmlLoader::load_node<LayerExt>(path);
    if (!page) {
        engine::log("UnitInfo: [%s] gave no layer; nothing shown", path.c_str());
        return;
    }
    scene->pushLayer(page.get(), true);
}

void UnitInfo::showInfo()
{
    showPage(m_path);
    // When runEvent returns false the icon is removed at once; otherwise the event itself has to
    // remove it.
    if (!runEvent("disappearance"))
        removeFromParent();
    if (GameLayer* layer = GameLayer::getInstance())
        layer->moveUnitInfoIcons(this);
}
