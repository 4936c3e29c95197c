/*
 * Shows the result of a level and leads the player out of it. init loads the layout for a win or a
 * loss, wires the buttons, scales the window and, after a win, fills in the payment figures. The
 * buttons and the Back key end in closing, restarting or going to the next level. Those three ways
 * share m_leaving, so once one has begun the others do nothing.
 */
#include "battle/screen/VictoryMenu.h"

#include "battle/screen/GameScene.h"
#include "battle/screen/LevelLoadingScene.h"
#include "engine/actions/ActionInstant.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/MenuItem.h"
#include "engine/scene/Director.h"
#include "framework/ActionText.h"
#include "framework/xmlLoader.h"
#include "progress/model/LevelsManager.h"

#include <algorithm>

engine::IntrusivePtr<VictoryMenu> VictoryMenu::create(bool won, int stars)
{
    return engine::create<VictoryMenu>(won, stars);
}

bool VictoryMenu::init(bool won, int stars)
{
    if (!engine::Layer::init())
        return false;
    m_won = won;
    // The star count becomes part of node and event names, so 5 is cut to 3 and gives "star3" and
    // "stars3".
    m_stars = std::clamp(stars, 0, 3);
    // Drops whatever size the layer had, so the scaling below goes by a size set after this line.
    setContentSize(engine::Size());

    auto keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back)
            cb_close();
    };
    engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys.get(), this);

    NodeExt::load(kDirectory, won ? "victory.xml" : "defeat.xml");
    // Done after the load, which may still use these macros. With 2 stars the names ending in 1
    // and 2 are erased and those ending in 3 stay.
    for (int i = 1; i <= m_stars; ++i) {
        const std::string n = std::to_string(i);
        xmlLoader::macros::erase("gear" + n);
        xmlLoader::macros::erase("level" + n);
        xmlLoader::macros::erase("gearvisible" + n);
    }

    // A layout may leave out a button: a missing node, or one that is not a MenuItem, is skipped.
    if (auto* close = dynamic_cast<engine::MenuItem*>(getChildByPath("menu/close")))
        close->setCallback([this](engine::Ref*) { cb_close(); });
    if (auto* restart = dynamic_cast<engine::MenuItem*>(getChildByPath("menu/restart")))
        restart->setCallback([this](engine::Ref*) { cb_restart(); });
    if (auto* next = dynamic_cast<engine::MenuItem*>(getChildByPath("menu/next")))
        next->setCallback([this](engine::Ref*) { cb_next(); });
    if (engine::Node* star = getChildByPath("star" + std::to_string(m_stars)))
        star->setVisible(true);

    // Never enlarged; shrunk to fit a small screen.
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const engine::Size size = getContentSize();
    // A 1000 by 800 window on an 800 by 600 screen goes from 1 to 0.8 by width, then to 0.75 by
    // height. A zero size is skipped to avoid dividing by it.
    float scale = 1;
    if (size.width > 0)
        scale = std::min(scale, visible.width / size.width);
    if (size.height > 0)
        scale = std::min(scale, visible.height / size.height);
    setScale(scale);

    runEvent("run");
    runEvent("stars" + std::to_string(m_stars));

    if (won) {
        if (engine::Node* chest = getChildByPath("chest"))
            chest->setVisible(false);
        if (GameScene* scene = GameScene::current()) {
            const unsigned level = static_cast<unsigned>(std::max(scene->getLevelIndex(), 0));
            // Each reward calls back the visit overload for its own type; the amounts are filled
            // in by showPayment.
            for (const auto& reward : LevelsManager::shared().getLevelRewards(level))
                reward->accept(this);
            showPayment(static_cast<int>(level));
        }
    }
    // Set after the layout and events have run. It uses the same nextLevel test as cb_next, so the
    // button shows when a press would find a level.
    if (engine::Node* next = getChildByPath("menu/next"))
        next->setVisible(won && nextLevel() >= 0);
    return true;
}

// The level's rewards tell only what a win can pay; the figures come from
// what this win paid, so a replay never shows money that did not arrive.
void VictoryMenu::visit(Reward*) {}

void VictoryMenu::showPayment(int level)
{
    const LevelsManager::Payment& payment = LevelsManager::shared().getLastPayment();
    // The last payment may belong to another level; then its figures count as zero and the win as
    // unpaid.
    const bool ours = payment.index == level;
    const unsigned crystals = ours ? payment.crystals : 0;
    const unsigned gold = ours ? payment.gold : 0;
    const bool paid = ours && payment.paid();
    m_paidCrystals = crystals;
    auto count = [this](const char* path, unsigned value) {
        engine::Node* node = getChildByPath(path);
        if (!node)
            return;
        // The "score" node stays visible even at zero here, because the final choice for it is
        // made after both counters are set up.
        node->setVisible(value > 0 || std::string_view(path) == "score");
        if (auto* label = dynamic_cast<engine::Label*>(node->getChildByName("value"))) {
            label->setString("0");
            label->runAction(ActionText::create(1.f, 0.f, static_cast<float>(value), true));
        }
    };
    count("score", crystals);
    count("score_gold", gold);
    // The crystal counter is hidden when the win paid something but no crystals, such as gold
    // alone. When nothing was paid it stays and shows 0.
    if (engine::Node* score = getChildByPath("score"))
        score->setVisible(crystals > 0 || !paid);
    if (engine::Node* node = getChildByPath("already_earned"))
        node->setVisible(!paid);
    // A better result on a replay pays only the stars not paid before.
    if (engine::Node* node = getChildByPath("paid_difference"))
        node->setVisible(paid && payment.paidBefore > 0);
}

// Returns -1 when there is no game scene, no further level, or the next one is still unavailable.
int VictoryMenu::nextLevel() const
{
    GameScene* scene = GameScene::current();
    if (!scene)
        return -1;
    const int next = scene->getLevelIndex() + 1;
    LevelsManager& levels = LevelsManager::shared();
    if (next < 0 || !levels.isLevelExist(static_cast<unsigned>(next)) ||
        levels.getLevelState(static_cast<unsigned>(next)) == LevelLocationState::unavailable)
        return -1;
    return next;
}

void VictoryMenu::cb_next()
{
    const int next = nextLevel();
    if (next < 0 || m_leaving)
        return;
    m_leaving = true;
    auto scene = LevelLoadingScene::create(next, GameMode::normal);
    if (scene)
        engine::Director::shared().replaceScene(scene.get());
}

// Chests have no model yet; their node stays hidden.
void VictoryMenu::visit(RewardChest*) {}

kxCallback VictoryMenu::get_callback_by_description(std::string_view description)
{
    if (description == "close")
        return [this](engine::Ref*) { cb_close(); };
    if (description == "restart")
        return [this](engine::Ref*) { cb_restart(); };
    if (description == "next")
        return [this](engine::Ref*) { cb_next(); };
    // Button names count from 1 and awards from 0, so "info1" opens index 0.
    for (size_t i = 0; i < 3; ++i)
        if (description == "info" + std::to_string(i + 1))
            return [this, i](engine::Ref*) { openAward(i); };
    return NodeExt::get_callback_by_description(description);
}

void VictoryMenu::openAward(size_t index)
{
    // An index past the end of the list falls back to "levelaward_empty.xml".
    const std::string name = index < m_awardNames.size() ? m_awardNames[index] : "empty";
    auto layer = xmlLoader::load_node<engine::Layer>("ini/unitinfo/levelaward_" + name + ".xml");
    if (auto* scene = dynamic_cast<SmartScene*>(getScene()); scene && layer)
        scene->pushLayer(layer.get(), true);
}

void VictoryMenu::cb_close() { closeScene(); }

void VictoryMenu::cb_restart()
{
    // With no battle running there is nothing to restart, so the window just closes.
    if (!GameScene::current()) {
        removeFromParent();
        return;
    }
    restartScene();
}

void VictoryMenu::closeScene()
{
    if (m_leaving)
        return;
    if (!GameScene::current()) {
        removeFromParent();
        return;
    }
    // Set before the exit, so a second tap or the Back key cannot start another one.
    m_leaving = true;
    GameScene::exit();
}

void VictoryMenu::restartScene()
{
    if (m_leaving)
        return;
    m_leaving = true;
    // On the next step: the restart removes the layer this window belongs to.
    runAction(engine::CallFunc::create([this] {
        // After the removal the step relies on the static GameScene::current(), not on this
        // window's members.
        removeFromParent();
        if (GameScene* scene = GameScene::current())
            scene->restartLevel();
    }));
}
