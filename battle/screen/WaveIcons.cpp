/*
 * Shows icons that announce the next wave where its routes begin, and starts the wave by tap or
 * timeout. add records a route and builds its icon, and update advances the clocks, places the
 * icons and watches the delays. Both a tap and an expired delay go through startWave, which pays
 * any early bonus, resumes the generator and clears the whole set. Load the parameters before
 * adding icons, since add uses the cooldown to fix the show time.
 */
#include "battle/screen/WaveIcons.h"

#include "battle/ObjectsLayer.h"
#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GameLayer.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/scene/Director.h"
#include "framework/ImageManager.h"
#include "framework/kxMenuItem.h"
#include "framework/xmlLoader.h"
#include "services/Tutorials.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kWaveIconZ = 99;
constexpr float kIconMarginX = 150;
constexpr float kIconEdge = 60;
constexpr float kIconMarginY = 200;

} // namespace

void WaveIcons::loadParams(const pugi::xml_node& levelParams)
{
    m_waveCooldown = levelParams.attribute("wave_cooldown").as_float(20);
    if (auto doc = xmlLoader::getDoc("ini/gameparams.xml")) {
        for (const pugi::xml_node& child : doc->document_element().children()) {
            // If the name occurs more than once the last value wins; if it is absent the old limit
            // stays.
            if (std::string_view(child.attribute("name").as_string()) == "max_score_for_start_wave")
                m_maxScoreForStartWave = child.attribute("value").as_int(0);
        }
    }
}

const WaveIcon& WaveIcons::add(const engine::Vec2& routeStart, float delay)
{
    WaveIcon icon;
    icon.point = routeStart;
    icon.delay = delay;
    // With a cooldown of 20, a delay of 45 shows the icon after 20 and leaves 25 to tap it. A
    // delay of 0 gives a show time of 0, so it appears at the first update that adds time.
    icon.showTime = std::min(m_waveCooldown, delay);
    // The tap callback keeps this position, which stays right because icons are added at the end
    // and removed together, not singly.
    const size_t index = m_icons.size();
    const std::string atlas = GameLayer::kAtlasGameScene;
    engine::IntrusivePtr<kxMenuItem> item =
        kxMenuItem::create(atlas + "wave_direction1.png", [this, index](engine::Ref*) { startWave(index); });
    if (item) {
        item->setName("waveicon");
        const engine::Size size = item->getContentSize();
        if (auto arrow = ImageManager::shared().sprite(atlas + "wave_direction2.png")) {
            arrow->setName("arrow");
            arrow->setPosition({size.width / 2, size.height / 2});
            item->addChild(arrow.get(), 1);
        }
        if (auto ring = ImageManager::shared().sprite(atlas + "wave_direction3.png")) {
            auto timer = engine::ProgressTimer::create(ring.get());
            timer->setName("ring");
            timer->setType(engine::ProgressTimer::Type::Radial);
            // Without a delay there is nothing to count down, so the ring is full from the start
            // and update leaves it alone.
            timer->setPercentage(delay > 0 ? 0 : 100);
            timer->setPosition({size.width / 2, size.height / 2});
            item->addChild(timer.get(), 2);
        }
        item->setVisible(false);
        m_layer.getInterfaceMenu()->addChild(item.get(), kWaveIconZ);
        auto pulse = engine::Sequence::create({engine::EaseInOut::create(engine::ScaleTo::create(0.5f, 1.1f, 1.1f), 2),
                                               engine::EaseInOut::create(engine::ScaleTo::create(0.5f, 1.f, 1.f), 2)});
        item->runAction(engine::RepeatForever::create(pulse));
        icon.node = item;
    }
    // Stored even if the picture failed to load, so the countdown still runs without a node. The
    // returned reference holds until the next add or clear.
    m_icons.push_back(icon);
    return m_icons.back();
}

void WaveIcons::update(float dt)
{
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    engine::Node* menu = m_layer.getInterfaceMenu();
    for (size_t i = 0; i < m_icons.size(); ++i) {
        WaveIcon& icon = m_icons[i];
        icon.elapsed += dt;
        if (icon.node) {
            icon.node->setVisible(icon.elapsed > icon.showTime);
            // Routes begin off the map's edge: the icon stands just inside it,
            // on the map, so it moves and zooms with what it points at.
            const engine::Size area = m_layer.getGameArea();
            engine::Vec2 inside = icon.point;
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp does not allow. On an area 200 wide the limits are 150 and 150, so x
            // becomes 150.
            inside.x = std::clamp(inside.x, kIconMarginX, std::max(kIconMarginX, area.width - kIconMarginX));
            inside.y = std::clamp(inside.y, kIconMarginY, std::max(kIconMarginY, area.height - kIconMarginY));
            const engine::Vec2 real = m_layer.mapToScreen(icon.point);
            // Off the screen the wave could not be called: the edge holds it then.
            engine::Vec2 at = m_layer.mapToScreen(inside);
            at.x = std::clamp(at.x, kIconEdge, std::max(kIconEdge, visible.width - kIconEdge));
            at.y = std::clamp(at.y, kIconEdge, std::max(kIconEdge, visible.height - kIconEdge));
            // The clamped point is in the layer's space, while the icon hangs in the menu, so it
            // passes through world space.
            icon.node->setPosition(menu->convertToNodeSpace(m_layer.convertToWorldSpace(at)));
            if (engine::Node* arrow = icon.node->getChildByName("arrow")) {
                // The arrow points from the icon's final place to the true route start. A start
                // straight above gives atan2 90 degrees and a rotation of -90. Within one unit the
                // direction is unreliable, so the old rotation stays.
                const engine::Vec2 d = real - at;
                if (d.length() > 1)
                    arrow->setRotation(-std::atan2(d.y, d.x) * 180.f / kPi);
            }
            if (auto* ring = dynamic_cast<engine::ProgressTimer*>(icon.node->getChildByName("ring")); ring && icon.delay > 0)
                ring->setPercentage(std::min(100.f, icon.elapsed / icon.delay * 100.f));
        }
        // A delay of 0 means the wave waits for a tap. After startWave the list is empty and the
        // icon reference is dead, so the loop must not go on.
        if (icon.delay != 0 && icon.elapsed >= icon.delay) {
            startWave(i);
            return;
        }
    }
}

void WaveIcons::startWave(size_t index)
{
    // Guards against a tap that arrives once the list has been cleared.
    if (index >= m_icons.size())
        return;
    const WaveIcon icon = m_icons[index];
    // The bonus is worked out from this icon's own time and delay, before the list is emptied.
    // Below 1, neither money nor the floating figure is added.
    const int bonus = ObjectsLayer::earlyCallBonus(m_maxScoreForStartWave, icon.elapsed, icon.delay);
    if (bonus >= 1) {
        ScoreCounter::shared().addMoney(kScoreSilver, bonus, false);
        const engine::Size size = icon.node ? icon.node->getContentSize() : engine::Size();
        // The figure appears at the icon's centre, or at the route's start on the screen if the
        // icon has no node.
        const engine::Vec2 at = icon.node ? m_layer.convertToNodeSpace(icon.node->convertToWorldSpace(
                                                {size.width / 2, size.height / 2}))
                                          : m_layer.mapToScreen(icon.point);
        m_layer.createAddMoneyNode(bonus, 0, at, false);
    }
    WaveGenerator::shared().resume();
    // One tap calls the wave for every route, so the other icons go as well.
    clear();
    Tutorials::get().dispatch("level" + std::to_string(m_layer.getGameBoard().getCurrentLevelIndex()) + "_startwave");
}

void WaveIcons::clear()
{
    // The nodes also hang in the interface menu, so emptying the list alone would leave them on
    // the screen.
    for (WaveIcon& icon : m_icons)
        if (icon.node)
            icon.node->removeFromParent();
    m_icons.clear();
}

void WaveIcons::onWaveFinished()
{
    // Brings the icons forward to their show time. With show time 20 and delay 45, an icon at 5
    // jumps to 20, appears at the next update and starts its wave 25 later; one already at 30 is
    // unchanged.
    for (WaveIcon& icon : m_icons)
        icon.elapsed = std::max(icon.elapsed, icon.showTime);
}
