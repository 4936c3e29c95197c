/*
 * Holds one battle on screen: it owns the scroller with the map, the objects on it, the tower
 * places, the menus and the board that runs the rules, and passes touches and board events between
 * them. init() builds the interface and reads the scene, loadLevel() adds the map, and startGame()
 * starts the clock. The first wave icon starts the camera flight, which turns on touches and the
 * menu. onFinishGame() closes input and schedules the statistics, and clear() gives back the
 * shared state. s_instance marks the layer allowed to reset the global time scale.
 */
#include "battle/screen/GameLayer.h"
#include "framework/InterfaceScale.h"
#include "units/Palette.h"

#include "battle/LevelFile.h"
#include "battle/ShootsEffects.h"
#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/Decoration.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/screen/ScreenFit.h"
#include "battle/screen/UnitInfo.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/input/Event.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/ImageManager.h"
#include "framework/MenuExt.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"
#include "services/Tutorials.h"
#include "units/Bullet.h"
#include "units/Unit.h"

#include <algorithm>
#include <cmath>

namespace {

// Marks the flight's action so that a touch can stop it without stopping the layer's other
// actions.
constexpr int kCameraFlightTag = 0x5c0f;

// A map point no place is near: marking it deselects the place.
const engine::Vec2 kNowhere{-10000, -10000};

// Writes a point as the macros take it, such as 550x12.5. std::to_string gives 550.000000 and
// 12.500000; the trailing zeros go first, then a bare decimal point. The point stops the erasing,
// so the zero of 550 itself stays.
std::string pointText(const engine::Vec2& p)
{
    auto number = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
        return s;
    };
    return number(p.x) + "x" + number(p.y);
}

// Moves the scroller's stored position: it re-applies that every frame, so moving the node would not last.
class ScrollFlight : public engine::ActionInterval {
public:
    static engine::IntrusivePtr<ScrollFlight> create(Scroller* scroller, float duration, float from, float to)
    {
        auto action = engine::make_intrusive<ScrollFlight>();
        action->initWithDuration(duration);
        action->m_scroller = scroller;
        action->m_from = from;
        action->m_to = to;
        return action;
    }
    [[nodiscard]] engine::IntrusivePtr<engine::Action> clone() const override
    {
        return create(m_scroller.get(), m_duration, m_from, m_to);
    }
    // Changes y alone and keeps the x of the moment. From 0 to -200, t = 0.5 gives -100.
    void update(float t) override
    {
        m_scroller->setScrollPosition({m_scroller->getScrollPosition().x, m_from + (m_to - m_from) * t});
    }

private:
    // A counted reference, so the scroller stays alive while the action still runs.
    engine::IntrusivePtr<Scroller> m_scroller;
    float m_from = 0;
    float m_to = 0;
};

} // namespace

engine::IntrusivePtr<GameLayer> GameLayer::create() { return engine::create<GameLayer>(); }

GameLayer::GameLayer() : m_board(*this), m_waveIcons(*this), m_itemDrop(m_board)
{
    m_scroller = Scroller::create();
    m_scroller->setName("mainlayer");
    m_scroller->setVisibleSize(engine::Director::shared().getVisibleSize());
    m_scroller->setMaxScale(1.5f);
    // A default map size, used until a level's background brings its own.
    m_scroller->setMapSize({1024, 768});
    m_scroller->setContentSize({1024, 768});
    addChild(m_scroller.get());
    m_objects = engine::Node::create();
    m_objects->setName("objects");
    m_scroller->addChild(m_objects.get(), 1);
    setName("gamelayer");
    // One battle at a time: the last one ends here even if something still holds its layer,
    // so it gives the shared state back before this one's board takes it.
    if (s_instance && !s_instance->m_cleared)
        s_instance->clear();
    s_instance = this;
}

GameLayer::~GameLayer()
{
    // The callbacks of both listeners capture this, so both are removed here. The wheel listener
    // is separate because it stays registered when touches are turned off.
    setTouchDisabled();
    if (m_mouseListener)
        engine::Director::shared().getEventDispatcher().removeEventListener(m_mouseListener.get());
    m_board.clear();
    // A restart builds the next layer before this one goes: only the current one resets the shared state.
    if (s_instance == this) {
        // The effects and the time scale are global; when a newer layer is current they belong to
        // it.
        s_instance = nullptr;
        ShootsEffectsClear();
        engine::Director::shared().setTimeScale(1.0f);
    }
}

bool GameLayer::init()
{
    if (!engine::Layer::init())
        return false;
    setAnchorPoint({0, 0});
    setPosition(engine::Director::shared().getVisibleOrigin());
    // The menus below are built before the scene file is read: their atlas comes first.
    ImageManager::shared().load_plist("atlases/game.plist", "game");
    ImageManager::shared().load_plist("atlases/images.plist", "images");
    // The directory is booked while the interface and the scene file are read and released at the
    // end of init().
    xmlLoader::bookDirectory(this);
    // Created here but not registered; setTouchNormal() does that when the camera flight starts.
    m_touchListener = engine::EventListenerTouchAllAtOnce::create();
    m_touchListener->onTouchesBegan = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
        onTouchesBegan(t);
    };
    m_touchListener->onTouchesMoved = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
        onTouchesMoved(t);
    };
    m_touchListener->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
        onTouchesEnded(t);
    };
    m_touchListener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
        // The scroller hears of the cancel first, then the ordinary end drops the records of these
        // touches.
        m_scroller->touchesCancelled(t);
        onTouchesEnded(t);
    };
    m_mouseListener = engine::EventListenerMouse::create();
    // This listener stays registered for the layer's life, so it checks m_listening to follow the
    // touches being turned on and off.
    m_mouseListener->onMouseScroll = [this](engine::EventMouse* event) {
        if (m_listening)
            onWheel(event->getScrollY(), event->getLocation());
    };
    engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_mouseListener.get(),
                                                                                          this);
    createInterface();
    load(kDirectory, "scene.xml");
    scaleChildren(getChildByPath("buttons"));
    runEvent("oncreate");
    // 0 means no result yet; onFinishGame() replaces it with 1 for a loss or 2 for a win.
    UserData::shared().write("lastgameresult", 0);
    xmlLoader::unbookDirectory(this);
    return true;
}

bool GameLayer::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag != "resources")
        return NodeExt::loadXmlEntity(tag, element);
    // The atlases load as the tag is met, so nodes that come later in the scene file can use their
    // pictures.
    for (pugi::xml_node atlas : element.child("atlases").children("atlas"))
        ImageManager::shared().load_plist(atlas.attribute("path").as_string(), atlas.attribute("name").as_string());
    return true;
}

void GameLayer::createInterface()
{
    m_interface = engine::Node::create();
    m_interface->setName("interface");
    addChild(m_interface.get(), 9);
    m_menu = MenuExt::create();
    m_menu->setName("menu");
    m_menu->setPosition({0, 0});
    // Stays disabled until the camera flight; the keyboard control reads the same flag.
    m_menu->setEnabled(false);
    m_interface->addChild(m_menu.get(), 99);

    m_boxMenu = BoxMenu::create("ini/gamescene/skillsmenu.xml");
    if (m_boxMenu) {
        // Just records the request while the touch begins. The item is dropped when that touch
        // ends, or cancelled if it turned into a scroll.
        m_boxMenu->setListener([this](BoxMenu* panel, const std::string& name, const engine::Vec2& point) {
            m_itemDrop.request(panel, name, point);
        });
        // A touch gives world coordinates, while screenToMap() expects the layer's own, hence the
        // extra conversion.
        m_boxMenu->setToMap([this](const engine::Vec2& world) { return screenToMap(convertToNodeSpace(world)); });
        m_boxMenu->setStarted([this] { return m_board.isGameStarted(); });
        addChild(m_boxMenu.get(), 10);
    }

    m_menuTower = MenuTower::create(*this);
    m_menuTower->setGlobalZOrder(100000);
    // With the interface, over the wave icons: an open menu takes the taps on its buttons.
    m_interface->addChild(m_menuTower.get(), 999999);
    m_menuCreateTower = MenuCreateTower::create(*this);
    m_menuCreateTower->setGlobalZOrder(100000);
    m_menuCreateTower->setPosition({0, 0});
    // Hands over the names excluded before this menu existed; later changes go to both the list
    // and the menu.
    m_menuCreateTower->setExcludedTowers(m_excludedTowers);
    m_interface->addChild(m_menuCreateTower.get(), 999999);
}

engine::Vec2 GameLayer::mapToScreen(const engine::Vec2& point) const
{
    // The inverse of screenToMap(). The screen side of both is this layer's own space, not world
    // coordinates, and the scroller's present zoom and position are included.
    return convertToNodeSpace(m_scroller->convertToWorldSpace(point));
}

engine::Vec2 GameLayer::screenToMap(const engine::Vec2& point) const
{
    return m_scroller->convertToNodeSpace(convertToWorldSpace(point));
}

// --- the clock -------------------------------------------------------------

void GameLayer::update(float dt)
{
    // The engine already scaled dt; a slow device slows the battle rather than taking long steps.
    dt = std::min(dt, engine::Director::shared().getScheduler().getTimeScale() * 0.033333335f);
    // By now dt is at most a thirtieth of a second times the time scale: a 0.1 s frame counts as
    // about 0.033 at scale 1, and at scale 2 a step may reach about 0.067.
    m_waveIcons.update(dt);
    m_board.update(dt);
}

void GameLayer::onEnter()
{
    engine::Layer::onEnter();
    // onExit() sets the global scale to 1, so the rate kept in m_timeRate is applied again when
    // the battle returns from under another scene.
    engine::Director::shared().setTimeScale(m_timeRate);
    AudioEngine::shared().resumeAllEffects();
    showFire(true);
}

void GameLayer::showFire(bool visible)
{
    if (!m_objects)
        return;
    // Switches the child named "fire" of each object on the map, hidden while the layer is off the
    // stage.
    for (const auto& child : m_objects->getChildren())
        if (engine::Node* fire = child->getChildByName("fire"))
            fire->setVisible(visible);
}

void GameLayer::onExit()
{
    // During a restart the next layer may already have set its own rate, so an older one leaves
    // the scale alone.
    if (s_instance == this)
        engine::Director::shared().setTimeScale(1.0f);
    AudioEngine::shared().pauseAllEffects();
    showFire(false);
    engine::Layer::onExit();
}

void GameLayer::menuFastModeEnabled(bool on)
{
    m_timeRate = on ? kFastRate : 1.0f;
    engine::Director::shared().setTimeScale(m_timeRate);
    // The speed button shows what a tap on it would do.
    if (engine::Node* fast = getChildByPath("buttons/timefast"))
        fast->setVisible(!on);
    if (engine::Node* norm = getChildByPath("buttons/timenorm"))
        norm->setVisible(on);
}

// --- loading ---------------------------------------------------------------

void GameLayer::loadLevel(int index, const pugi::xml_node& root)
{
    // Levels count from 0 and their files from 1: index 0 uses map1::map1.jpg from
    // atlases/map1.plist.
    const std::string n = std::to_string(index + 1);
    const std::string image = "map" + n + "::map" + n + ".jpg";
    // The atlas is loaded when the frame isn't known yet and the file exists, so replaying a level
    // doesn't load it again.
    if (!ImageManager::shared().spriteFrame(image) && isFileExist("atlases/map" + n + ".plist"))
        ImageManager::shared().load_plist("atlases/map" + n + ".plist", "map" + n);
    if (m_background)
        m_background->removeFromParent();
    m_background = ImageManager::shared().sprite(image);
    // Without a picture the level still loads and the scroller keeps the size it had.
    if (m_background) {
        m_background->setAnchorPoint({0, 0});
        m_background->setGlobalZOrder(-2);
        m_scroller->addChild(m_background.get(), -1);
        m_scroller->setMapSize(m_background->getContentSize());
        m_scroller->setContentSize(m_background->getContentSize());
    }
    m_scroller->setBorderBottom(-72);
    m_scroller->zoom(0.1f, {0, 0});
    m_scroller->setScrollPosition({0, -1000});
    m_scroller->apply();

    // The wave parameters depend on the game mode, while the decorations come from the level's
    // root and are the same in each mode.
    const pugi::xml_node params = levelParamsElement(root, m_board.getGameMode());
    for (pugi::xml_node element : root.child("decorations").children()) {
        if (element.type() == pugi::node_element)
            createDecorFromXmlNode(element);
    }
    m_waveIcons.loadParams(params);
}

void GameLayer::createDecorFromXmlNode(const pugi::xml_node& element)
{
    const std::string path = std::string("ini/maps/animations/") + element.name() + ".xml";
    auto doc = xmlLoader::getDoc(path);
    const pugi::xml_node description = doc ? doc->document_element() : pugi::xml_node();
    // A missing description costs this one decoration, not the level.
    if (!description) {
        engine::log("GameLayer: decoration [%s] has no file [%s]; left out", element.name(), path.c_str());
        return;
    }
    engine::IntrusivePtr<Decoration> decoration = Decoration::create();
    decoration->load(description);
    decoration->setName(element.attribute("name").as_string(element.name()));
    const engine::Vec2 position(element.attribute("x").as_float(0), element.attribute("y").as_float(0));
    decoration->setPosition(position);
    decoration->setStartPosition(position);
    const float z = element.attribute("z").as_float(0);
    // Without a z the order is minus y, so what stands lower on the map is drawn in front: y 120
    // gives -120, above y 300 with -300. A z of 0 counts as not given.
    decoration->setLocalZOrder(z != 0 ? static_cast<int>(z) : -static_cast<int>(position.y));
    const std::string action = element.attribute("action").as_string();
    decoration->setActionDescription(action);
    if (!action.empty()) {
        if (auto built = xmlLoader::load_action(action))
            decoration->runAction(built.get());
    }
    addObject(decoration.get(), 0);
    // Runs after the node has joined the map and has its name, place and order.
    decoration->runEvent("onstart");
}

void GameLayer::touchDecorations(const engine::Vec2& point)
{
    if (!m_objects)
        return;
    // Hits are gathered first because removeObject() changes the list being walked; the counted
    // references keep the pictures alive until their turn ends.
    std::vector<engine::IntrusivePtr<Decoration>> hit;
    for (const auto& child : m_objects->getChildren()) {
        auto* decoration = dynamic_cast<Decoration*>(child.get());
        if (decoration && decoration->isInteractive() && decoration->getBoundingBox().containsPoint(point))
            hit.emplace_back(decoration);
    }
    for (const auto& decoration : hit) {
        // Taps before the last one are just counted by the decoration and pay nothing.
        if (!decoration->touch())
            continue;
        const int reward = decoration->getScores();
        // The silver changes and its listeners are told at once, but false leaves the amount
        // unwritten to the user data.
        ScoreCounter::shared().addMoney(kScoreSilver, reward, false);
        createAddMoneyNode(reward, 0, point, true);
        UserData& data = UserData::shared();
        data.write("questlumberjackcounter", data.get<int>("questlumberjackcounter", 0) + 1);
        data.saveLater();
        dispatch("decaration_activated");
        removeObject(decoration.get());
    }
}

void GameLayer::startGame()
{
    setEnabled(true);
    // The battle's time stands still until this call; update() drives both the icons and the
    // board.
    scheduleUpdate();
}

void GameLayer::onStartGame()
{
    // Read now and captured by value, so the delayed events name the level that started.
    const int index = m_board.getCurrentLevelIndex();
    scheduleOnce(
        [index](float) {
            dispatch("level_start");
            dispatch("level_start_" + std::to_string(index));
        },
        0.5f, "onstartgame");
}

void GameLayer::dispatch(const std::string& event) { Tutorials::get().dispatch(event); }

// --- objects ---------------------------------------------------------------

void GameLayer::addObject(engine::Node* node, int)
{
    // A node already on the map is left as it is, so adding it twice does no harm. The call also
    // does nothing once clear() has dropped the object layer.
    if (!node || !m_objects || node->getParent() == m_objects.get())
        return;
    // The node's own order wins unless it is 0; the second parameter isn't used.
    const int z = node->getLocalZOrder() != 0 ? node->getLocalZOrder() : -static_cast<int>(node->getPosition().y);
    m_objects->addChild(node, z);
}

void GameLayer::createEffect(Unit* source, Unit* target, std::string_view description)
{
    // addObject keeps a node's own z-order and sorts the rest by height, as it does units.
    for (const auto& node : ShootsEffectsCreate(source, target, description))
        addObject(node.get(), node->getLocalZOrder());
}

void GameLayer::removeObject(engine::Node* node)
{
    // Removes direct children of the object layer and nothing else, so a node that has already
    // left is ignored.
    if (node && m_objects && node->getParent() == m_objects.get())
        m_objects->removeChild(node, true);
}

engine::Size GameLayer::getGameArea() const
{
    return m_background ? m_background->getContentSize() : m_scroller->getMapSize();
}

std::vector<engine::Node*> GameLayer::getDecorations(std::string_view name) const
{
    std::vector<engine::Node*> found;
    if (!m_objects)
        return found;
    for (const auto& child : m_objects->getChildren()) {
        if (child->getName() == name)
            found.push_back(child.get());
    }
    return found;
}

void GameLayer::createAddMoneyNode(int silver, int gold, const engine::Vec2& position, bool onMap)
{
    const std::pair<int, const char*> amounts[] = {{silver, "silver"}, {gold, "gold"}};
    // Counts the amounts shown and becomes their delay: with silver and gold, silver gets 0 and
    // gold 1; with gold alone, gold gets 0.
    int k = 0;
    for (const auto& [amount, icon] : amounts) {
        if (amount == 0)
            continue;
        // load_node() reads these macros while it builds the node, so they must be set before that
        // call.
        xmlLoader::macros::set("score", std::to_string(amount));
        xmlLoader::macros::set("icon", icon);
        xmlLoader::macros::set("position", pointText(position));
        xmlLoader::macros::set("delay", std::to_string(k));
        engine::IntrusivePtr<engine::Node> node = xmlLoader::load_node("ini/gamescene/gearforwave.xml");
        xmlLoader::macros::erase("position");
        xmlLoader::macros::erase("icon");
        ++k;
        if (!node)
            continue;
        // On the map the node moves and zooms with it, so the position must be a map point;
        // otherwise it is a point of the interface.
        if (onMap)
            m_scroller->addChild(node.get(), 999);
        else if (m_interface)
            m_interface->addChild(node.get());
    }
}

void GameLayer::onCreateUnit(Unit* unit)
{
    if (!unit)
        return;
    if (unit->getType() == UnitType::tower)
        dispatch("level_buildtower");
    const std::string name = unit->getName();
    UserData& data = UserData::shared();
    const std::string flag = "showunitinfo_" + name;
    // The icon appears the first time a player meets a unit that has an info page. The flag is
    // stored in the user data, so later battles skip it too.
    if (name.empty() || !isFileExist(UnitInfo::pathOf(name)) || data.get<bool>(flag, false))
        return;
    showUnitInfoIcon(unit);
    data.write(flag, true);
    // Keeps a comma-separated list, first "a" and then "a,b", which showWiki() splits again.
    std::string created = data.get_str("createdunits");
    created += (created.empty() ? "" : ",") + name;
    data.write("createdunits", created);
    data.saveLater();
}

std::vector<engine::Node*> GameLayer::getUnitInfoIcons() const
{
    std::vector<engine::Node*> icons;
    if (m_interface)
        for (const auto& child : m_interface->getChildren())
            if (child->getName() == "unitinfo")
                icons.push_back(child.get());
    return icons;
}

void GameLayer::showUnitInfoIcon(Unit* unit)
{
    if (!m_interface)
        return;
    // Icons stack downwards by 75: with two already there the third gets y 400. The macros pass
    // that place to the icon's file and are erased once it has been built.
    const size_t n = getUnitInfoIcons().size();
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    xmlLoader::macros::set("infoicon_posx", std::to_string(static_cast<int>(visible.width - 50)));
    xmlLoader::macros::set("infoicon_posy", std::to_string(550 - 75 * static_cast<int>(n)));
    engine::IntrusivePtr<UnitInfo> icon = UnitInfo::create(unit->getName());
    xmlLoader::macros::erase("infoicon_posx");
    xmlLoader::macros::erase("infoicon_posy");
    if (!icon)
        return;
    // The unit is on the map and the icon on the interface, so the point is converted; the icon
    // starts over its unit.
    icon->setPosition(mapToScreen(unit->getPosition()));
    m_interface->addChild(icon.get());
    icon->runEvent("appearance");
}

void GameLayer::showWiki()
{
    std::vector<std::string> names;
    std::string created = UserData::shared().get_str("createdunits");
    // Splits at the commas and skips empty pieces. At the last name find() gives npos, which min()
    // turns into the length, so start passes the end and the loop stops.
    for (size_t start = 0; start <= created.size();) {
        const size_t comma = std::min(created.find(',', start), created.size());
        if (comma > start)
            names.push_back(created.substr(start, comma - start));
        start = comma + 1;
    }
    // The page sees these macros while it loads; they are erased afterwards so that no later file
    // finds them set.
    for (const std::string& name : names)
        xmlLoader::macros::set(name + "_enabled", "yes");
    xmlLoader::bookDirectory(this);
    UnitInfo::showPage("ini/layers/wiki_units.xml");
    xmlLoader::unbookDirectory(this);
    for (const std::string& name : names)
        xmlLoader::macros::erase(name + "_enabled");
}

void GameLayer::moveUnitInfoIcons(engine::Node* opened)
{
    const float x = engine::Director::shared().getVisibleSize().width - 50;
    // Counts the icons that stay, so they close the gap: when the first of three is opened, the
    // others move to y 550 and 475.
    int k = 0;
    for (engine::Node* icon : getUnitInfoIcons()) {
        if (icon == opened)
            continue;
        icon->runAction(engine::Sequence::create(
            {engine::DelayTime::create(1.f),
             engine::EaseBackOut::create(engine::MoveTo::create(0.5f, {x, 550.f - 75.f * static_cast<float>(k)}))}));
        ++k;
    }
}

// --- tower places ------------------------------------------------------------

TowerPlace* GameLayer::addTowerPlaceNode(const TowerPlaseDef& def)
{
    // Refuses a spot where an existing place would already answer a click, because two places
    // there would compete for the same tap.
    if (getTowerPlaceIndex(def.position) >= 0)
        return nullptr;
    engine::IntrusivePtr<TowerPlace> place = TowerPlace::create(def);
    if (!place)
        return nullptr;
    m_places.push_back(place);
    addObject(place.get(), 0);
    return place.get();
}

void GameLayer::eraseTowerPlace(TowerPlace* place)
{
    // The place is still used below, so its entry must not release it before the frame ends.
    engine::eraseAtFrameEnd(m_places, place);
    removeObject(place);
    // A tap nowhere: deselects and closes the build menu over the place that went, locked or not.
    m_menuCreateTower->unlock();
    markTowerPlaceOnLocation(kNowhere);
    m_selectedPlace = nullptr;
}

int GameLayer::getTowerPlaceIndex(const engine::Vec2& point) const
{
    int best = -1;
    float bestDistance = 0;
    for (size_t i = 0; i < m_places.size(); ++i) {
        float distance = 0;
        // Several places may accept the same point; the nearest wins, and the earlier one on a
        // tie. The index holds until m_places changes.
        if (m_places[i]->checkClick(point, distance) && (best < 0 || distance < bestDistance)) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

TowerPlace* GameLayer::getTowerPlaceInLocation(const engine::Vec2& point) const
{
    const int index = getTowerPlaceIndex(point);
    return index < 0 ? nullptr : m_places[static_cast<size_t>(index)].get();
}

void GameLayer::removeTowerPlace(const TowerPlaseDef& place)
{
    // Compares the exact position of the definition, not the reach of a click, so a neighbour is
    // never taken by mistake.
    const auto it = std::find_if(m_places.begin(), m_places.end(),
                                 [&](const auto& p) { return p->definition().position == place.position; });
    if (it != m_places.end())
        eraseTowerPlace(it->get());
}

void GameLayer::resetSelectedPlace()
{
    // Leaves the build menu alone; a caller that wants it closed does so itself.
    if (m_selectedPlace)
        m_selectedPlace->unselected();
    m_selectedPlace = nullptr;
}

void GameLayer::markTowerPlaceOnLocation(const engine::Vec2& point)
{
    // Counted references, because the events sent below may lead to a place being removed while it
    // is still in use here.
    engine::IntrusivePtr<TowerPlace> old = m_selectedPlace;
    engine::IntrusivePtr<TowerPlace> hit(getTowerPlaceInLocation(point));
    // With A selected, a tap on A or on empty ground closes the menu and selects nothing; a tap on
    // B goes on, so A is unselected and B opens. With nothing selected and nothing hit, nothing
    // happens.
    if ((!hit && old) || (hit && hit == old)) {
        m_menuCreateTower->disappearance();
        hit = nullptr;
    }
    m_selectedPlace = hit;
    if (old)
        old->unselected();
    if (hit) {
        hit->selected();
        onClickByTowerPlace(hit.get());
        // The tower menu and the build menu exclude each other, so a selected place also drops the
        // selected unit.
        m_menuTower->disappearance();
        m_selectedUnit = nullptr;
        // An inactive place can be selected and sends its event, but offers no towers.
        if (hit->getActive()) {
            m_menuCreateTower->openAt(hit->definition());
        } else {
            m_menuCreateTower->disappearance();
        }
    }
}

engine::Rect GameLayer::getFreeArea() const
{
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const engine::Vec2 origin = engine::Director::shared().getVisibleOrigin();
    engine::Rect area(origin.x, origin.y, visible.width, visible.height);
    if (m_topPanel && m_topPanel->getParent()) {
        constexpr float kMargin = 4;
        const engine::Rect panel = screenfit::shownBox(m_topPanel.get(), nullptr);
        // The area ends 4 below the panel's lower edge: with origin 0 and the edge at 700 its
        // height is 696. A panel without height or wholly above the screen takes nothing, and the
        // height never falls below 0.
        if (panel.size.height > 0 && panel.getMinY() < area.getMaxY())
            area.size.height = std::max(0.f, panel.getMinY() - kMargin - area.getMinY());
    }
    return area;
}

void GameLayer::onClickByTowerPlace(TowerPlace* place)
{
    dispatch("level_selectplace_" + place->getName());
    AudioEngine::shared().playEffect("##select_place##");
}

void GameLayer::excludeTower(const std::string& name)
{
    // The list holds a name once, and it outlives the menu's absence: createInterface() passes it
    // on when the menu is made.
    if (!isTowerExcluded(name))
        m_excludedTowers.push_back(name);
    if (m_menuCreateTower)
        m_menuCreateTower->addExludedTower(name);
}

void GameLayer::unExcludeTower(const std::string& name)
{
    std::erase(m_excludedTowers, name);
    if (m_menuCreateTower)
        m_menuCreateTower->removeExludedTower(name);
}

bool GameLayer::isTowerExcluded(const std::string& name) const
{
    return std::find(m_excludedTowers.begin(), m_excludedTowers.end(), name) != m_excludedTowers.end();
}

// --- the range circle --------------------------------------------------------

void GameLayer::showRadius(const engine::Vec2& position, float radius)
{
    if (!m_circle) {
        // Loaded on first use and kept in m_circle while it is off the map, so later calls reuse
        // it.
        m_circle = ImageManager::shared().sprite(std::string(kAtlasGameScene) + "circle.png");
        if (!m_circle)
            return;
    }
    const engine::Size size = m_circle->getContentSize();
    if (size.width <= 0 || size.height <= 0)
        return;
    // The y scale is divided by a further 1.5, which flattens the circle to an ellipse. A 200 by
    // 200 picture with radius 150 gets scales 1.5 and 1.
    m_circle->setScale(radius / (size.width / 2), radius / (size.height / 2) / 1.5f);
    m_circle->setPosition(position);
    m_circle->setColor(currentPalette().rangeTint);
    // An order of 0 makes addObject() sort by the new height, and it ignores a node already on the
    // map, so the circle has to leave before it is added again.
    m_circle->setLocalZOrder(0);
    if (m_circle->getParent())
        m_circle->removeFromParent();
    addObject(m_circle.get(), 0);
}

void GameLayer::hideRadius()
{
    if (m_circle && m_circle->getParent())
        m_circle->removeFromParent();
}

bool GameLayer::radiusTowerIsHiden() const { return !m_circle || !m_circle->getParent(); }

// --- touches -----------------------------------------------------------------

void GameLayer::setTouchNormal()
{
    // Removing first keeps the listener from being registered twice and starts with no remembered
    // touches.
    setTouchDisabled();
    engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_touchListener.get(),
                                                                                          this);
    m_listening = true;
}

void GameLayer::setTouchDisabled()
{
    // The destructor comes here too, possibly before init() made the listener.
    if (m_listening && m_touchListener)
        engine::Director::shared().getEventDispatcher().removeEventListener(m_touchListener.get());
    m_listening = false;
    // A touch that is still down is forgotten, so its later end finds no record and does nothing.
    m_touches.clear();
    m_mapTouches.clear();
    m_touchesInProgress = 0;
}

void GameLayer::onTouchesBegan(const std::vector<engine::Touch*>& touches)
{
    // Told before the enabled check, so the item drop hears of touches even while the layer takes
    // none.
    m_itemDrop.onTouchBegan();
    if (!m_enabled)
        return;
    stopActionByTag(kCameraFlightTag);
    ++m_touchesInProgress;
    for (engine::Touch* touch : touches)
        m_mapTouches[touch->getId()] = true;
    // When the scroller claims the gesture no unit is remembered, so these touches can't end as a
    // tap on a tower.
    if (m_scroller->touchesBegan(touches))
        return;
    for (engine::Touch* touch : touches) {
        const engine::Vec2 point = screenToMap(convertToNodeSpace(touch->getLocation()));
        // Remembers what lay under the finger at the start; a tap on a tower counts when the same
        // unit is found at the end.
        if (Unit* unit = getObjectInLocation(point))
            m_touches[touch->getId()] = TouchInfo{engine::IntrusivePtr<Unit>(unit), point};
    }
}

void GameLayer::onTouchesMoved(const std::vector<engine::Touch*>& touches)
{
    if (m_enabled)
        m_scroller->touchesMoved(touches);
}

void GameLayer::onTouchesEnded(const std::vector<engine::Touch*>& all)
{
    if (!m_enabled || m_touchesInProgress == 0)
        return;
    // Only the touches that began here: one that began on a menu is the menu's, wherever it ends.
    std::vector<engine::Touch*> touches;
    for (engine::Touch* touch : all)
        if (m_mapTouches.erase(touch->getId()))
            touches.push_back(touch);
    if (touches.empty())
        return;
    const bool scrolled = m_scroller->touchesEnded(touches);
    // The tap that aims an item is the item's: no menu or place answers it.
    const bool aimed = !scrolled && m_itemDrop.pending();
    // A gesture that moved the map gives the waiting item back; a plain tap drops it.
    if (scrolled)
        m_itemDrop.cancel();
    else
        m_itemDrop.drop();
    if (!scrolled && !aimed) {
        for (engine::Touch* touch : touches) {
            const engine::Vec2 screen = convertToNodeSpace(touch->getLocation());
            const engine::Vec2 end = screenToMap(screen);
            const engine::Vec2 start = screenToMap(convertToNodeSpace(touch->getStartLocation()));
            // Both ends are converted with the present scroll and zoom, so the limit is a distance
            // on the map.
            if (end.distance(start) >= kTapDistance)
                continue;
            touchDecorations(end);
            Unit* unit = getObjectInLocation(end);
            auto it = m_touches.find(touch->getId());
            bool towerTapped = false;
            if (unit && it != m_touches.end() && it->second.unit.get() == unit) {
                towerTapped = unit->getType() == UnitType::tower || unit->getType() == UnitType::base;
                onClickByObject(unit);
            } else {
                // Reached on empty ground and also when the finger came down elsewhere than on the
                // unit where it was lifted.
                m_menuTower->disappearance();
                onEmptyTouch(screen);
            }
            // A place reaches further than a tower: one beside the tapped tower must not take its tap.
            markTowerPlaceOnLocation(towerTapped ? kNowhere : end);
        }
    }
    for (engine::Touch* touch : touches) {
        if (!aimed && !getObjectInLocation(screenToMap(convertToNodeSpace(touch->getLocation()))))
            m_selectedUnit = nullptr;
        m_touches.erase(touch->getId());
    }
    // A handler above may have called setTouchDisabled(), which sets the count to 0; the limit
    // keeps it from reaching -1.
    m_touchesInProgress = std::max(0, m_touchesInProgress - 1);
}

void GameLayer::onWheel(float delta, const engine::Vec2& location)
{
    if (!m_enabled || delta == 0)
        return;
    const engine::Vec2 focus = convertToNodeSpace(location);
    // The zoom grows by powers of 1.1: a delta of 2 multiplies it by 1.21 and -1 by about 0.91, so
    // equal turns up and down cancel unless a limit is met.
    m_scroller->zoom(m_scroller->getZoom() * std::pow(1.1f, delta), focus);
    m_scroller->apply();
}

Unit* GameLayer::getObjectInLocation(const engine::Vec2& point) const
{
    Unit* best = nullptr;
    float bestDistance = 0;
    if (!m_objects)
        return nullptr;
    for (const auto& child : m_objects->getChildren()) {
        auto* unit = dynamic_cast<Unit*>(child.get());
        // Only towers and the base have a panel. A shot takes its tower's type while it
        // bursts, and leaves from the tower's centre: it must neither open a panel nor hide the tower.
        if (!unit || dynamic_cast<Bullet*>(unit) ||
            (unit->getType() != UnitType::tower && unit->getType() != UnitType::base))
            continue;
        const ParamCollection& params = unit->getParamCollection();
        // A unit whose showmenu is off can't be hit at all; without the parameter it can.
        if (params.has("showmenu") && !strToBool(params.get("showmenu")))
            continue;
        const std::string radiusText = params.get("menutowerradiusactivete");
        // The unit's own reach, or 50 map units when the file gives none. Where reaches overlap,
        // the nearest unit wins.
        const float radius = radiusText.empty() ? 50.f : strToFloat(radiusText);
        const float distance = unit->getPosition().distance(point);
        if (distance < radius && (!best || distance < bestDistance)) {
            best = unit;
            bestDistance = distance;
        }
    }
    return best;
}

void GameLayer::onClickByObject(Unit* unit)
{
    if (!unit)
        return;
    const UnitType type = unit->getType();
    if (type != UnitType::tower && type != UnitType::base)
        return;
    const std::string showMenu = unit->getParamCollection().get("showmenu");
    // A missing showmenu counts as on. The first tap on a unit opens its menu, replacing another
    // unit's; a second tap takes the other branch and closes it. The keyboard control closes the
    // menu by the same path.
    if ((showMenu.empty() || strToBool(showMenu)) && unit != m_selectedUnit.get()) {
        m_menuTower->disappearance();
        m_menuTower->setUnit(unit);
        m_menuTower->appearance();
        m_selectedUnit = unit;
    } else {
        if (m_selectedUnit)
            m_selectedUnit->runEvent("ondeselect");
        m_menuTower->disappearance();
        m_selectedUnit = nullptr;
    }
    dispatch("level_selecttower");
}

void GameLayer::onEmptyTouch(const engine::Vec2& screenPoint)
{
    engine::IntrusivePtr<engine::Sprite> mark =
        ImageManager::shared().sprite(std::string(kAtlasGameScene) + "empty_touch.png");
    if (!mark)
        return;
    mark->setPosition(screenPoint);
    mark->setScale(0);
    // The mark belongs to the layer, not the map, so it needs a point in the layer's space. It
    // grows from 0 to full size in half a second and then removes itself.
    addChild(mark.get(), 9);
    mark->runAction(engine::Sequence::create({engine::ScaleTo::create(0.5f, 1, 1), engine::RemoveSelf::create()}));
    mark->runAction(engine::FadeTo::create(0.5f, 128));
}

// --- waves -------------------------------------------------------------------

void GameLayer::createIconForWave(const Route& lane, const WaveInfo& wave, UnitLayer, const std::vector<std::string>&,
                                  float delay)
{
    // The icon goes to the start of the lane, or to the map's origin when the lane is empty.
    const WaveIcon& icon = m_waveIcons.add(lane.empty() ? engine::Vec2{} : lane.front().position, delay);
    // The flag is cleared at once, so of several icons just the first one moves the camera.
    if (m_cameraFlightPending) {
        m_cameraFlightPending = false;
        flyCameraAboveMap(icon.point);
        dispatch("level" + std::to_string(m_board.getCurrentLevelIndex()) + "_enter");
    }
    dispatch("level_waveicon" + std::to_string(wave.index));
}

void GameLayer::onStartWave(const WaveInfo& wave)
{
    // Bonus items become usable with the first wave; on level index 0 the panel is enabled but not
    // opened by itself.
    if (wave.index == 0 && m_boxMenu) {
        m_boxMenu->activate();
        if (m_board.getCurrentLevelIndex() != 0)
            m_boxMenu->openPanel();
    }
    dispatch("level_startwave" + std::to_string(wave.index));
    dispatch("level" + std::to_string(m_board.getCurrentLevelIndex()) + "_startwave" +
             std::to_string(WaveGenerator::shared().getWaveIndex()));
    AudioEngine::shared().playEffect("##wave_start##");
}

void GameLayer::onWaveFinished()
{
    dispatch("level_finishwave" + std::to_string(WaveGenerator::shared().getWaveIndex()));
    m_waveIcons.onWaveFinished();
}

void GameLayer::flyCameraAboveMap(const engine::Vec2& point)
{
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const float scale = m_scroller->getZoom();
    const float h = getGameArea().height * scale;
    // The camera starts at the far end and flies to the point. With 768 visible and a map 1000
    // high, a point at y 700 lies above 384, so the target is -232 and the start 0; a point at y
    // 200 gives target 0 and start -232.
    const float target = point.y * scale > visible.height * 0.5f ? visible.height - h : 0;
    const float start = target < 0 ? 0 : visible.height - h;
    m_scroller->setScrollPosition({0, start});
    m_scroller->apply();
    // Read after apply() and limited by allowedPosition(), so the flight runs between positions
    // the scroller accepts and doesn't stall at an edge.
    const float from = m_scroller->getScrollPosition().y;
    const float to = m_scroller->allowedPosition({0, target}).y;
    auto flight = ScrollFlight::create(m_scroller.get(), 0.5f, from, to);
    auto run = engine::Sequence::create({engine::DelayTime::create(0.5f), engine::EaseInOut::create(flight, 2)});
    run->setTag(kCameraFlightTag);
    runAction(run);
    // The battle is on the screen: a player's first taps must not be lost to
    // the flight. A touch stops the camera where it is, so the finger's
    // point stays under the finger.
    setTouchNormal();
    m_menu->setEnabled(true);
}

// --- pause, finish, teardown -----------------------------------------------------

void GameLayer::menuPause()
{
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    // A pause window already open makes the call do nothing, so a repeated tap can't stack two.
    if (!scene || scene->getChildByName("pause"))
        return;
    for (const char* name : {"pause", "itemshop", "bank"})
        scene->removeChildByName(name);
    if (!m_menu->isVisible())
        return;
    // The window is supplied from outside through this hook; when none is set, the call ends here.
    if (PauseHook)
        PauseHook(*this);
}

kxCallback GameLayer::get_callback_by_description(std::string_view description)
{
    if (description == "timefast")
        return [this](engine::Ref*) { menuFastModeEnabled(true); };
    if (description == "timenorm")
        return [this](engine::Ref*) { menuFastModeEnabled(false); };
    if (description == "pause")
        return [this](engine::Ref*) { menuPause(); };
    if (description == "wiki")
        return [this](engine::Ref*) { showWiki(); };
    if (description == "showunitinfo")
        return [](engine::Ref* sender) {
            // The name of the tapped button is the unit's name, and that gives the path of its
            // page.
            if (auto* node = dynamic_cast<engine::Node*>(sender))
                UnitInfo::showPage(UnitInfo::pathOf(node->getName()));
        };
    if (description == "shop")
        return [](engine::Ref*) {
            if (ScoreLayer::OpenBank)
                ScoreLayer::OpenBank();
            else
                engine::log("GameLayer: the bank is not available yet");
        };
    if (description == "itemshop")
        return [](engine::Ref*) {
            engine::Scene* scene = engine::Director::shared().getRunningScene();
            // An item shop already open is kept; otherwise a pause or bank window makes room for
            // it.
            if (!scene || scene->getChildByName("itemshop"))
                return;
            for (const char* name : {"pause", "itemshop", "bank"})
                scene->removeChildByName(name);
            UnitInfo::showPage("ini/layers/itemshop.xml");
        };
    return NodeExt::get_callback_by_description(description);
}

void GameLayer::onFinishGame(const FinishLevelParams& params)
{
    // Stored first because the delayed openStatisticWindow() reads it. A second call replaces the
    // parameters but schedules no second window.
    m_finishParams = params;
    const bool won = params.livesLeft >= 1;
    m_menuCreateTower->unlock();
    m_menuCreateTower->disappearance();
    m_menuTower->disappearance();
    setTouchDisabled();
    // Back to normal speed before the delay below is scheduled, since the time scale shortens
    // scheduled delays too.
    menuFastModeEnabled(false);
    m_menu->setEnabled(false);
    if (m_boxMenu)
        m_boxMenu->deactivate();
    AudioEngine::shared().playEffect(won ? "##finish_level_win##" : "##finish_level_fail##");
    const int index = m_board.getCurrentLevelIndex();
    if (won) {
        dispatch("level_finished");
        dispatch("level_finished_" + std::to_string(index));
        // The last index handled here has two endings; a stored choice of 1 or 2 picks the event,
        // a missing one counts as 1, and other values send none.
        if (index == 34) {
            const int story = UserData::shared().get<int>("selecthystoryend", 1);
            if (story == 1)
                dispatch("theend1");
            else if (story == 2)
                dispatch("theend2");
        }
    }
    UserData::shared().write("lastgameresult", won ? 2 : 1);
    if (m_finishScheduled)
        return;
    m_finishScheduled = true;
    scheduleOnce([this](float) { openStatisticWindow(); }, 1.0f, "statistics");
}

void GameLayer::openStatisticWindow()
{
    // The battle keeps moving for the second after the finish and stops here, as the statistics
    // appear.
    unscheduleUpdate();
    if (OpenStatistics)
        OpenStatistics(*this, m_finishParams);
    scheduleOnce([](float) { dispatch("level_stat_didshow"); }, 2.9f, "statdidshow");
}

void GameLayer::clear()
{
    // Tells the next layer's constructor that this battle has already ended, so it isn't cleared
    // again from there.
    m_cleared = true;
    // The board gives back the shared wave generator now: the next battle may load before this layer goes.
    m_board.clear();
    if (m_background)
        m_background->removeFromParent();
    m_background = nullptr;
    for (const engine::IntrusivePtr<TowerPlace>& place : m_places)
        place->removeFromParent();
    m_places.clear();
    m_selectedPlace = nullptr;
    m_selectedUnit = nullptr;
    // The menu and the range circle go before the objects they refer to are removed.
    if (m_menuTower)
        m_menuTower->disappearance();
    hideRadius();
    if (m_objects)
        m_objects->removeAllChildren();
    // Once this is null, addObject(), removeObject() and the searches over the map return early,
    // so late calls are harmless.
    m_objects = nullptr;
    m_waveIcons.clear();
    unscheduleUpdate();
    setTouchDisabled();
    removeAllChildren();
}
