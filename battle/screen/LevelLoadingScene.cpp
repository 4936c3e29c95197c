/*
 * Prepares a battle while showing a progress bar and a hint. The layout file supplies the atlas
 * lists and hint parameters, parceLevel counts the units named by the level, and loadResource
 * joins the two into one list for the loader. From then on update() waits for both the minimum
 * time and the loader's callback before pushGame replaces this scene with the battle. The atlases
 * live in an ImageManager scope pushed here, which the battle takes over or the destructor pops.
 */
#include "battle/screen/LevelLoadingScene.h"

#include "battle/screen/GameScene.h"
#include "engine/base/Log.h"
#include "engine/platform/Device.h"
#include "engine/scene/Director.h"
#include "framework/ImageManager.h"
#include "framework/Language.h"
#include "framework/LayerLoader.h"
#include "framework/Text.h"
#include "framework/base/ValueFormats.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserData.h"

#include <algorithm>

namespace {
constexpr int kLoaderTag = 999;
constexpr std::string_view kOstrelTemplate = "ini/maps/ostrel_part.xml";
// An archer squad template makes nine units of the wave's name.
constexpr int kOstrelUnits = 9;
} // namespace

engine::IntrusivePtr<LevelLoadingScene> LevelLoadingScene::create(int index, GameMode mode)
{
    return engine::create<LevelLoadingScene>(index, mode);
}

bool LevelLoadingScene::init(int index, GameMode mode)
{
    if (!SmartScene::init(engine::Layer::create().get()))
        return false;
    m_index = index;
    m_mode = mode;
    buildProgress();
    // Must precede buildHint and loadResource: reading the file fills the parameters and, through
    // loadXmlEntity, the atlas lists they use.
    NodeExt::load(kPath);
    buildHint();
    scheduleUpdate();
    parceLevel();
    // The scope is opened before loading starts, so the atlases requested below belong to it and
    // can be dropped together.
    ImageManager::shared().push();
    m_scopePushed = true;
    loadResource();
    runEvent("appearance");
    return true;
}

LevelLoadingScene::~LevelLoadingScene()
{
    // The battle pops the scope it took over; one never handed over is ours to drop.
    if (m_scopePushed && !m_handedOver)
        ImageManager::shared().pop();
}

void LevelLoadingScene::buildProgress()
{
    auto progress = engine::Node::create();
    progress->setName("progress");
    addChild(progress.get());
    auto sprite = engine::Sprite::create("images/progbar2.png");
    m_bar = engine::ProgressTimer::create(sprite.get());
    // Without a bar the scene still works; update() checks the pointer and keeps counting time.
    if (!m_bar)
        return;
    m_bar->setName("bar");
    m_bar->setType(engine::ProgressTimer::Type::Bar);
    // The fixed point at the left edge and a change rate along x alone make the bar grow from left
    // to right at full height.
    m_bar->setMidpoint(engine::Vec2(0, 0.5f));
    m_bar->setBarChangeRate(engine::Vec2(1, 0));
    m_bar->setPercentage(0);
    progress->addChild(m_bar.get());
}

// Sorts the resources element into two lists. Atlases under "optional" are grouped by bundle,
// which is a unit name, and are loaded only if the level counts that unit; several items with one
// bundle add up. Those under "atlases" are loaded for every level. Other tags go to the base
// class.
bool LevelLoadingScene::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag != "resources")
        return NodeExt::loadXmlEntity(tag, element);
    for (pugi::xml_node item : element.child("optional").children()) {
        m_optional[item.attribute("bundle").as_string()].emplace_back(item.attribute("path").as_string(),
                                                                      item.attribute("name").as_string());
    }
    for (pugi::xml_node item : element.child("atlases").children())
        m_atlases.emplace_back(item.attribute("path").as_string(), item.attribute("name").as_string());
    return true;
}

void LevelLoadingScene::buildHint()
{
    UserData& data = UserData::shared();
    int hint = data.get<int>("level_loading_hint_index", 0);
    // The stored number keeps growing and is wrapped only when used, so each loading moves on by
    // one hint.
    data.write("level_loading_hint_index", hint + 1);
    data.save();
    if (!m_params.has("advice" + std::to_string(hint))) {
        const int count = strToInt(m_params.get("hintmax"));
        // Wraps into 0..count-1: with hintmax 5, a stored 7 gives 2, and -1 gives 4 thanks to the
        // added count. A count below 1 falls back to hint 0.
        hint = count < 1 ? 0 : ((hint % count) + count) % count;
    }
    const std::string index = std::to_string(hint);
    m_hint = m_params.get("advice" + index);
    if (auto* text = dynamic_cast<engine::Label*>(getChildByPath("cloud/advice")))
        text->setString(Language::shared().string(m_hint));
    if (engine::Node* character = getChildByPath(m_params.get("character" + index)))
        character->setVisible(true);
}

// Adds the units that a unit itself brings in through its wave generator event. It looks one level
// deep and does not open the files of the spawned units. A missing element gives an empty pugixml
// node, so a unit without a generator adds nothing.
void LevelLoadingScene::countSpawns(const std::string& unit)
{
    const pugi::xml_document doc = loadDoc("ini/units/" + unit + ".xml");
    const pugi::xml_node wave =
        doc.document_element().child("events").child("eventlist").child("wavegenerator").child("wave");
    for (pugi::xml_node spawn : wave.children()) {
        const std::string name = spawn.attribute("name").as_string();
        if (!name.empty())
            ++m_counts[name];
    }
}

void LevelLoadingScene::parceLevel()
{
    // Starting from empty counts lets this public method run again without doubling them.
    m_counts.clear();
    const pugi::xml_document doc = loadDoc("ini/maps/map" + std::to_string(m_index) + ".xml");
    const pugi::xml_node waves = doc.document_element().child(m_mode == GameMode::hard ? "waves_hard" : "waves");
    for (pugi::xml_node wave : waves.children()) {
        if (wave.type() != pugi::node_element)
            continue;
        const std::string name = wave.attribute("name").as_string();
        if (!name.empty()) {
            const int count = std::max(0, wave.attribute("count").as_int(0));
            // A count of 2 adds 18 with the squad template and 2 otherwise. A count of 0 still
            // creates the map entry, so loadResource loads that unit's atlases all the same.
            m_counts[name] += wave.attribute("template").as_string() == kOstrelTemplate ? kOstrelUnits * count : count;
            countSpawns(name);
        }
        for (pugi::xml_node child : wave.children()) {
            const std::string unit = child.attribute("name").as_string();
            if (child.type() != pugi::node_element || unit.empty())
                continue;
            ++m_counts[unit];
            countSpawns(unit);
        }
    }
}

int LevelLoadingScene::getUnitsTotal() const
{
    int total = 0;
    for (const auto& [name, count] : m_counts)
        total += count;
    return total;
}

void LevelLoadingScene::loadResource()
{
    auto loader = LayerLoader::create([this] { m_loaded = true; });
    // Map atlases are numbered from 1 and level files from 0: level 0 reads ini/maps/map0.xml but
    // loads atlases/map1.plist.
    const std::string map = std::to_string(m_index + 1);
    Atlases list{{"atlases/map" + map + ".plist", "map" + map}};
    list.insert(list.end(), m_atlases.begin(), m_atlases.end());
    for (const auto& [unit, count] : m_counts) {
        auto bundle = m_optional.find(unit);
        // A unit without a bundle is reported and skipped; the other atlases still load and the
        // battle can start.
        if (bundle == m_optional.end()) {
            engine::log("LevelLoadingScene: no atlas bundle for the unit [%s] of level %d", unit.c_str(), m_index);
            engine::Device::showMessageBox(unit, "cannot load resources for unit");
            continue;
        }
        list.insert(list.end(), bundle->second.begin(), bundle->second.end());
    }
    // Cleared before start(), so a completion signalled during that call is not overwritten.
    m_loaded = false;
    loader->addPlists(list);
    loader->setVisible(false);
    addChild(loader.get(), kLoaderTag, kLoaderTag);
    loader->start();
}

void LevelLoadingScene::update(float dt)
{
    m_elapsed += dt;
    // The bar follows time, not loading: 2.5 seconds show 50 percent. If the atlases take longer
    // than the minimum, it waits at 100.
    const float percent = std::min(m_elapsed / kMinimumSeconds * 100.f, 100.f);
    if (m_bar)
        m_bar->setPercentage(percent);
    if (percent >= 100.f && m_loaded && !m_handedOver)
        pushGame();
}

void LevelLoadingScene::pushGame()
{
    auto scene = GameScene::create(m_index, m_mode);
    if (!scene) {
        engine::log("LevelLoadingScene: the battle for level %d did not start; back to the map", m_index);
        // Stops update() from trying again on the next frame. m_handedOver stays false, so the
        // destructor pops the atlas scope.
        unscheduleUpdate();
        GameScene::exit();
        return;
    }
    // This flag and adoptResourceScope() belong together: one stops the pop here, the other makes
    // the battle do it. Setting just one would pop the scope twice or not at all.
    m_handedOver = true;
    unscheduleUpdate();
    scene->adoptResourceScope();
    scene->setCountUnitsOnLevel(getUnitsTotal());
    engine::Director::shared().replaceScene(scene.get());
}
