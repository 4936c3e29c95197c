/*
 * Shows the player's counters in a panel laid out by a file and keeps them in step with
 * ScoreCounter. onLoaded reads label paths from the layout's parameters, binds each label it finds
 * to a counter and listens to that counter; onChange then counts the label from the old number to
 * the new one. onChange and labelOf share the bindings, which unbind clears along with the
 * listeners. ScoresNode adds its own layout, packs the counters into the screen's width and writes
 * the wave text from WaveGenerator.
 */
#include "battle/screen/ScoreLayer.h"
#include "framework/InterfaceScale.h"

#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/ScreenFit.h"
#include "engine/scene/Director.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/MenuItem.h"
#include "framework/ActionText.h"
#include "framework/ImageManager.h"
#include "framework/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Parameter {
    std::string_view name;
    int id;
};
constexpr Parameter kParameters[] = {
    {"path_to_gems", kScoreCrystals}, {"path_to_gold", kScoreGold},   {"path_to_silver", kScoreSilver},
    {"path_to_health", kScoreHealth}, {"path_to_waves", kScoreWaves},
};
// unbind removes listeners by this list, so it must hold each id in kParameters; a listener left
// behind would call a destroyed panel.
constexpr int kListenedIds[] = {kScoreSilver, kScoreCrystals, kScoreHealth, kScoreUnused4, kScoreGold, kScoreWaves};

} // namespace

engine::IntrusivePtr<ScoreLayer> ScoreLayer::create() { return engine::create<ScoreLayer>(); }

ScoreLayer::~ScoreLayer() { unbind(); }

bool ScoreLayer::init()
{
    if (!LayerExt::init())
        return false;
    // A panel lives as long as its screen: Back is the screen's to answer, never a reason to close the panel.
    setDispatchKeyBack(false);
    return true;
}

void ScoreLayer::unbind()
{
    auto& counters = ScoreCounter::shared();
    for (int id : kListenedIds)
        counters.observer(id).remove(observerTag(this));
    m_bindings.clear();
}

void ScoreLayer::onLoaded()
{
    LayerExt::onLoaded();
    // A shop button that would open nothing is not offered.
    if (!OpenBank)
        hideShopButtons(this);
    // A repeated load must not keep the listeners and labels of the one before.
    unbind();
    auto& counters = ScoreCounter::shared();
    for (const Parameter& parameter : kParameters) {
        const std::string path = m_params.get(parameter.name);
        if (path.empty())
            continue;
        auto* label = dynamic_cast<engine::Label*>(getChildByPath(path));
        if (!label) {
            engine::log("ScoreLayer: [%s] names no text label at [%s]; that counter is not shown",
                        std::string(parameter.name).c_str(), path.c_str());
            continue;
        }
        // Numbers are no text keys: a language change must not put back the first one shown.
        if (auto* text = dynamic_cast<Text*>(label))
            text->useLocation(false);
        // -1 marks a label with no number yet, so the first onChange writes without counting. The
        // binding must exist before that call, which ignores unknown ids.
        m_bindings[parameter.id] = Binding{engine::IntrusivePtr<engine::Label>(label), -1};
        const int id = parameter.id;
        counters.observer(id).add(observerTag(this), [this, id](int value) { onChange(id, value); });
        onChange(id, counters.getMoney(id));
    }
}

// Searches the whole tree below the node. Only menu items are hidden; another kind of node with
// the same name stays visible.
void ScoreLayer::hideShopButtons(engine::Node* node)
{
    for (const auto& child : node->getChildren()) {
        if (dynamic_cast<engine::MenuItem*>(child.get()) &&
            (child->getName() == "shop" || child->getName() == "shop_gold"))
            child->setVisible(false);
        hideShopButtons(child.get());
    }
}

bool ScoreLayer::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag != "resources")
        return LayerExt::loadXmlEntity(tag, element);
    for (pugi::xml_node atlas : element.child("atlases").children("atlas"))
        ImageManager::shared().load_plist(atlas.attribute("path").as_string(), atlas.attribute("name").as_string());
    return true;
}

void ScoreLayer::onChange(int id, int value)
{
    // A value already shown is dropped, so a repeated report does not restart the count.
    auto it = m_bindings.find(id);
    if (it == m_bindings.end() || it->second.shown == value)
        return;
    Binding& binding = it->second;
    binding.label->stopActionByTag(kCountActionTag);
    if (isRunning() && binding.shown >= 0) {
        auto action = ActionText::create(kCountDuration, static_cast<float>(binding.shown), static_cast<float>(value),
                                         true);
        action->setTag(kCountActionTag);
        binding.label->runAction(action.get());
    } else {
        binding.label->setString(std::to_string(value));
    }
    // The target is stored at once, not when the count ends: if 100 is moving to 150 and 170
    // arrives midway, the next count starts from 150.
    binding.shown = value;
}

engine::Label* ScoreLayer::labelOf(int id) const
{
    auto it = m_bindings.find(id);
    return it == m_bindings.end() ? nullptr : it->second.label.get();
}

kxCallback ScoreLayer::get_callback_by_description(std::string_view description)
{
    // The bank is tested at the press, since OpenBank may change after the button is built.
    if (description == "shop" || description == "shop_gold")
        return [](engine::Ref*) {
            if (OpenBank)
                OpenBank();
            else
                engine::log("ScoreLayer: the bank is not available yet");
        };
    return LayerExt::get_callback_by_description(description);
}

engine::IntrusivePtr<ScoresNode> ScoresNode::create() { return engine::create<ScoresNode>(); }

ScoresNode::~ScoresNode() { WaveGenerator::shared().remove(observerTag(this)); }

bool ScoresNode::init()
{
    if (!ScoreLayer::init())
        return false;
    // Loading comes first: the scaling, the wrap and the wave text work on the children and
    // bindings it makes.
    load(kFile);
    // Larger plates may no longer fit a row: the wrap packs them again.
    scaleChildren(this);
    wrapRows();
    auto& waves = WaveGenerator::shared();
    waves.add(observerTag(this), [this](int index, int count) { onWave(index, count); });
    // A panel made after the level started (a restart) shows the wave at once.
    if (waves.getWavesCount() > 0)
        onWave(waves.getWaveIndex(), waves.getWavesCount());
    return true;
}

void ScoresNode::wrapRows()
{
    constexpr float kMargin = 6;
    constexpr float kGap = 12;
    struct Counter {
        engine::Node* node;
        engine::Rect box;
    };
    std::vector<Counter> counters;
    for (const auto& child : getChildren()) {
        const engine::Rect box = screenfit::shownBox(child.get(), this);
        if (box.size.width > 0)
            counters.push_back({child.get(), box});
    }
    const float width = engine::Director::shared().getVisibleSize().width;
    bool fits = true;
    for (size_t i = 0; i < counters.size() && fits; ++i) {
        fits = counters[i].box.getMinX() >= 0 && counters[i].box.getMaxX() <= width;
        for (size_t j = i + 1; j < counters.size() && fits; ++j)
            fits = !screenfit::overlaps(counters[i].box, counters[j].box);
    }
    if (fits || counters.empty())
        return;
    // One row in file order, left to right, made smaller until it fits: a
    // second row would hang over the map's places.
    float total = 0;
    for (const Counter& c : counters)
        total += c.box.size.width;
    // Margins and gaps keep their size and only the counters shrink: a width of 480 with three
    // counters of 200 leaves 480 - 12 - 24 = 444, and 444 / 600 gives 0.74. The list is not empty
    // here, so size() - 1 cannot wrap round.
    const float room = width - 2 * kMargin - kGap * static_cast<float>(counters.size() - 1);
    const float scale = std::min(1.f, room > 0 && total > 0 ? room / total : 1.f);
    const float top = counters.front().box.getMaxY();
    float x = kMargin;
    for (const Counter& c : counters) {
        c.node->setScale(c.node->getScaleX() * scale);
        // Measured again because scaling moves the box's edges. The move then puts its left edge
        // at x and its top level with the first counter's original top.
        const engine::Rect box = screenfit::shownBox(c.node, this);
        c.node->setPosition(c.node->getPosition() + engine::Vec2{x - box.getMinX(), top - box.getMaxY()});
        x += box.size.width + kGap;
    }
}

void ScoresNode::onWave(int index, int count)
{
    engine::Label* label = labelOf(kScoreWaves);
    if (!label)
        return;
    // A count still running from onChange would write over the wave text.
    label->stopActionByTag(kCountActionTag);
    label->setString(std::to_string(index) + "/" + std::to_string(count));
}
