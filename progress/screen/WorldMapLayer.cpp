/*
 * Builds the world map screen, keeps its scroll position in the user data and turns taps into
 * level dialogs. init loads the layout and finds the scroll layer, then creates the locations, and
 * the paths last, since they join locations already made. A touch goes to the scroll layer first;
 * one it does not use and that hardly moved is tested against the locations' pictures through the
 * bit mask. A location's index is also its position in m_locations, and the lookups here rely on
 * that.
 */
#include "progress/screen/WorldMapLayer.h"

#include "engine/base/Log.h"
#include "engine/input/EventListener.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/ImageManager.h"
#include "framework/Language.h"
#include "framework/xmlLoader.h"
#include "progress/model/LevelsManager.h"
#include "progress/screen/ExitDialog.h"
#include "progress/screen/WorldMapScene.h"
#include "progress/store/UserData.h"
#include "services/Shop.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr std::string_view kOpenLocation = "open_location_";
constexpr std::string_view kLanguage = "lang_";

// Searches depth first: each child is tested before its own subtree, and the first match ends the
// walk. The node passed in is not tested itself.
ScrollLayer* findScrollLayer(engine::Node* node)
{
    for (const auto& child : node->getChildren()) {
        if (auto* scroll = dynamic_cast<ScrollLayer*>(child.get()))
            return scroll;
        if (ScrollLayer* inner = findScrollLayer(child.get()))
            return inner;
    }
    return nullptr;
}

// %g drops trailing zeros, so (12.5, -40) becomes "12.5x-40"; two such numbers fit easily in the
// buffer.
std::string pointText(engine::Vec2 point)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%gx%g", point.x, point.y);
    return text;
}

// The flags and paths share the locations' parent space (unscaled, unrotated).
engine::Vec2 centreInParent(const WorldMapLocation& location)
{
    // Position less the anchored share of the size gives the corner that getCenterPoint measures
    // from. With size 100 by 80, anchor (0.5, 0.5) and position (300, 200) the corner is (250,
    // 160); with no offsets the centre adds (50, 40) and lands on (300, 200).
    const engine::Size size = location.getContentSize();
    const engine::Vec2 anchor = location.getAnchorPoint();
    return location.getPosition() - engine::Vec2(size.width * anchor.x, size.height * anchor.y) +
           location.getCenterPoint();
}

} // namespace

engine::IntrusivePtr<WorldMapLayer> WorldMapLayer::create(WorldMapScene* scene)
{
    return engine::create<WorldMapLayer>(scene);
}

bool WorldMapLayer::init(WorldMapScene* scene)
{
    if (!LayerExt::init())
        return false;
    m_scene = scene;
    scheduleUpdate();
    NodeExt::load(kPath);

    m_scroll = findScrollLayer(this);
    if (m_scroll) {
        UserData& data = UserData::shared();
        // A user without saved values starts at scale 1 and position (0, -175).
        m_scroll->setScroll(data.get<float>("map_position_scale", 1.f), engine::Vec2());
        m_scroll->disableEventTouches();
        m_scroll->setScrollPosition(
            engine::Vec2(data.get<float>("map_position_x", 0.f), data.get<float>("map_position_y", -175.f)));
    } else {
        engine::log("WorldMapLayer: [%s] has no scroll layer; the map cannot move", kPath);
    }
    // The locations node is looked up from this layer first and then from the scroll layer, so the
    // layout may hang the map under either.
    m_locationsNode = getChildByPath("map/locations");
    if (!m_locationsNode && m_scroll)
        m_locationsNode = m_scroll->getChildByPath("map/locations");

    // Buttons for screens that are not there stay hidden.
    if (engine::Node* items = getChildByPath("menu/items"))
        items->setVisible(Shop::get().isAvailable());
    if (engine::Node* wiki = getChildByPath("menu/wiki"))
        wiki->setVisible(isFileExist(WorldMapScene::kWiki));

    loadBitMasks();
    createLocations();
    createLocationLinks();

    auto touches = engine::EventListenerTouchOneByOne::create();
    // Touches are not swallowed, so other listeners still get those that land on the map.
    touches->setSwallowTouches(false);
    touches->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        if (m_scroll)
            m_scroll->touchesBegan({touch});
        // The touch is claimed even without a scroll layer, because a tap on a location still has
        // to reach onTouchEnded.
        return true;
    };
    touches->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
        if (m_scroll)
            m_scroll->touchesMoved({touch});
    };
    touches->onTouchEnded = [this](engine::Touch* touch, engine::Event*) { onTouchEnded(touch); };
    touches->onTouchCancelled = [this](engine::Touch* touch, engine::Event*) {
        if (m_scroll)
            m_scroll->touchesCancelled({touch});
    };
    auto& dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher.addEventListenerWithSceneGraphPriority(touches.get(), this);
    auto mouse = engine::EventListenerMouse::create();
    mouse->onMouseScroll = [this](engine::EventMouse* event) {
        if (m_scroll)
            m_scroll->onWheel(event->getScrollY(), event->getLocation());
    };
    dispatcher.addEventListenerWithSceneGraphPriority(mouse.get(), this);

    // The callback captures this, so the destructor must remove it under the same tag.
    LevelsManager::shared().add(observerTag(this), [this] { updateLocations(); });
    UserData::shared().save();
    return true;
}

WorldMapLayer::~WorldMapLayer()
{
    LevelsManager::shared().remove(observerTag(this));
}

void WorldMapLayer::onEnter()
{
    LayerExt::onEnter();
    AudioEngine::shared().playMusic("##music_map##");
}

void WorldMapLayer::update(float)
{
    if (!m_scroll)
        return;
    // Runs every frame but only hands the values to UserData; it does not call save itself.
    UserData& data = UserData::shared();
    const engine::Vec2 position = m_scroll->getScrollPosition();
    data.write("map_position_x", position.x);
    data.write("map_position_y", position.y);
    data.write("map_position_scale", m_scroll->getScrollScale());
}

void WorldMapLayer::loadBitMasks()
{
    if (!m_mask.build(kLocationsAtlas))
        engine::log("WorldMapLayer: no mask from [%s]; taps on locations open nothing", kLocationsAtlas);
}

void WorldMapLayer::createLocations()
{
    m_locations.clear();
    LevelsManager& levels = LevelsManager::shared();
    engine::Node* flags = getChildByPath("map/flags");
    if (!flags && m_scroll)
        flags = m_scroll->getChildByPath("map/flags");
    // Every level has a location; the map may also show levels still to come, locked.
    for (unsigned i = 0; i < LevelsManager::kMaxLevels; ++i) {
        const std::string path = "ini/layers/worldmap/locations/" + std::to_string(i) + ".xml";
        // Levels that exist get a location even without a file, which keeps index and position in
        // m_locations equal. Past them the first missing file ends the loop: with 10 levels and
        // files 0 to 11, it stops at 12 and leaves 12 locations.
        if (i >= levels.getLevelsCount() && !isFileExist(path))
            break;
        auto location = WorldMapLocation::create();
        // The index must be set before setState below, which looks up the level's stars by it.
        location->setIndex(i);
        location->NodeExt::load(path);
        if (m_locationsNode)
            m_locationsNode->addChild(location.get());
        m_locations.push_back(location);

        const engine::Vec2 centre = centreInParent(*location);
        // The macros are set just for this one load and erased straight after, so that no later
        // file picks up this flag's values. The number is the index plus one: location 0 gets flag
        // number 1.
        xmlLoader::macros::set("flag_position", pointText(centre));
        xmlLoader::macros::set("flag_index", std::to_string(i));
        xmlLoader::macros::set("flag_number", std::to_string(i + 1));
        auto flag = xmlLoader::load_node("ini/layers/worldmap/flags/template.xml");
        xmlLoader::macros::erase("flag_position");
        xmlLoader::macros::erase("flag_index");
        xmlLoader::macros::erase("flag_number");
        if (flag && flags) {
            // The order is the negated height, so a flag at y 40 (order -40) is drawn over one at
            // y 120 (order -120).
            flags->addChild(flag.get(), -static_cast<int>(std::lround(flag->getPositionY())));
            location->setFlag(flag.get());
        }
        // Comes after the load, since setState shows and hides children that the file creates.
        location->setState(levels.getLevelState(i));
    }
}

void WorldMapLayer::updateLocations()
{
    LevelsManager& levels = LevelsManager::shared();
    for (const auto& location : m_locations)
        location->setState(levels.getLevelState(location->getIndex()));
}

void WorldMapLayer::createLocationLinks()
{
    engine::Node* parent = m_locationsNode ? m_locationsNode->getParent() : nullptr;
    if (!parent)
        return;
    LevelsManager& levels = LevelsManager::shared();
    const unsigned passed = levels.getPassedLevels();
    for (const auto& location : m_locations) {
        const unsigned i = location->getIndex();
        for (unsigned d : levels.getLevelDependencies(i)) {
            // The dependency is used as a position in m_locations below, so one past the end must
            // be skipped here.
            if (d >= m_locations.size()) {
                engine::log("WorldMapLayer: level %u depends on level %u, which has no location; no path drawn", i, d);
                continue;
            }
            // Both ends are lowered by the same amount, which shifts the whole path without
            // turning it.
            const engine::Vec2 from = centreInParent(*location) - engine::Vec2(0, kLinkDrop);
            const engine::Vec2 to = centreInParent(*m_locations[d]) - engine::Vec2(0, kLinkDrop);
            const float length = (to - from).length();
            // Two locations with the same centre have no direction, and the division below would
            // be by zero.
            if (length <= 0)
                continue;
            const engine::Vec2 step = (to - from) / length;
            // Leaves a gap of at least one step at both ends. A length of 100 gives dots at 15,
            // 30, 45, 60 and 75; a length of 30 gives none.
            for (float at = kLinkStep; at < length - kLinkStep; at += kLinkStep) {
                auto point = ImageManager::shared().sprite("worldmap_locations::point.png");
                if (!point)
                    break;
                point->setName("link");
                point->setPosition(from + step * at);
                // The level that has the dependency decides the brightness: with 3 levels passed,
                // paths of levels 0 to 3 are bright and those of level 4 on are faint.
                point->setOpacity(i <= passed ? 192 : 64);
                // Order -1 puts the dots behind the locations, which share this parent.
                m_locationsNode->addChild(point.get(), -1);
            }
        }
    }
}

int WorldMapLayer::getLocationIndex(engine::Vec2 point) const
{
    for (const auto& location : m_locations) {
        engine::SpriteFrame* frame = location->getSpriteFrame();
        if (!frame || !location->isVisible())
            continue;
        // The mask is asked in the location's own coordinates, so scrolling and zooming need no
        // extra handling here.
        const engine::Vec2 local = location->convertToNodeSpace(point);
        if (m_mask.get(*frame, local.x, local.y))
            return static_cast<int>(location->getIndex());
    }
    return -1;
}

WorldMapLocation* WorldMapLayer::getLocation(engine::Vec2 point) const
{
    const int index = getLocationIndex(point);
    return index < 0 ? nullptr : m_locations[static_cast<size_t>(index)].get();
}

void WorldMapLayer::onTouchEnded(engine::Touch* touch)
{
    // When touchesEnded returns true the touch belonged to the scroll layer and must not open a
    // level as well.
    if (m_scroll && m_scroll->touchesEnded({touch}))
        return;
    // Only start and end are compared. From (100, 100) to (112, 116) is exactly 20, which no
    // longer counts as a tap.
    if ((touch->getLocation() - touch->getStartLocation()).length() >= kTapDistance)
        return;
    if (WorldMapLocation* location = getLocation(touch->getLocation()))
        onTapByLocation(location->getIndex());
}

void WorldMapLayer::onTapByLocation(unsigned index)
{
    // The index may come from a layout's callback description, so it can lie beyond the locations.
    if (index >= m_locations.size())
        return;
    WorldMapLocation& location = *m_locations[index];
    location.blink();
    if (!m_scene)
        return;
    if (location.getState() == LevelLocationState::unavailable)
        m_scene->openLockedLevel(index);
    else
        m_scene->openLevelLayer(index);
}

// The flag makes no difference: the question is asked either way.
void WorldMapLayer::disappearance(bool) { ExitDialog::ask(getScene()); }

kxCallback WorldMapLayer::get_callback_by_description(std::string_view description)
{
    // The digits after the prefix are the index, so "open_location_4" acts like a tap on location
    // 4, blink included.
    if (description.substr(0, kOpenLocation.size()) == kOpenLocation) {
        const int index = std::atoi(std::string(description.substr(kOpenLocation.size())).c_str());
        return [this, index](engine::Ref*) {
            if (index >= 0)
                onTapByLocation(static_cast<unsigned>(index));
        };
    }
    if (description.substr(0, kLanguage.size()) == kLanguage) {
        // Copied into a string because the view may not outlive this call, while the callback
        // does.
        std::string code(description.substr(kLanguage.size()));
        return [code](engine::Ref*) {
            Language::shared().set(code);
            UserData::shared().save();
        };
    }
    // The callbacks hold the scene pointer as it is now and test it for null when they run.
    WorldMapScene* scene = m_scene;
    if (description == "items")
        return [scene](engine::Ref*) { if (scene) scene->openItemsLayer(); };
    if (description == "wiki")
        return [scene](engine::Ref*) { if (scene) scene->openWikiLayer(); };
    if (description == "showunitinfo")
        return [scene](engine::Ref* sender) { if (scene) scene->openUnitInfoLayer(sender); };
    if (description == "credits")
        return [scene](engine::Ref*) { if (scene) scene->openCreditsLayer(); };
    if (description == "settings")
        return [scene](engine::Ref*) { if (scene) scene->openSettingsLayer(); };
    // These names get a callback that does nothing, and so never reach the base class.
    if (description == "inventory" || description == "quest_up" || description == "quest_down")
        return [](engine::Ref*) {};
    return LayerExt::get_callback_by_description(description);
}
