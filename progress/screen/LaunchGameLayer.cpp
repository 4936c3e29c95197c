/*
 * Runs the launch dialog of one level. The init method picks the mode, loads the layout and fills
 * in stars and rewards. A mode change goes through setMode, which repaints the same nodes and has
 * showRewards send a RewardsView over the level's rewards to rewrite the three award labels. The
 * start button remembers the mode, plays the closing animation and leaves the scene change to the
 * scene itself, so the change still happens once the dialog is gone.
 */
#include "progress/screen/LaunchGameLayer.h"

#include "battle/screen/LevelLoadingScene.h"
#include "economy/rewards/Reward.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "framework/ActionText.h"
#include "framework/Language.h"
#include "framework/Text.h"
#include "framework/xmlLoader.h"
#include "progress/model/LevelsManager.h"
#include "progress/store/UserData.h"
#include "services/RewardedVideo.h"
#include "services/Shop.h"

#include <cmath>
#include <string>

namespace {

// Shows what a win with one, two and three stars would pay in the dialog's
// mode now: stars paid before in that mode pay nothing again.
class RewardsView : public IRewardVisitor {
public:
    // Keeps a plain reference to the layer, so a view must not outlive the call that made it;
    // showRewards builds it on the stack.
    RewardsView(LaunchGameLayer& layer, unsigned index, int mode) : m_layer(layer), m_index(index), m_mode(mode) {}

    void visit(Reward* reward) override
    {
        // The loop counts from 0 while labels and stars count from 1: pass 0 fills "award1" with
        // the one-star amount.
        for (int i = 0; i < 3; ++i) {
            auto* label = dynamic_cast<engine::Label*>(m_layer.getChildByPath("award" + std::to_string(i + 1)));
            if (!label)
                continue;
            // The amounts a win would really pay, rounded as the payment rounds them.
            reward->generate(LevelsManager::shared().payableFactor(m_index, m_mode, i + 1));
            const unsigned value = reward->getValue();
            // A count-up still running from the previous mode would go on writing its old figure
            // over the new text.
            label->stopAllActions();
            if (value == 0) {
                label->setString(Language::shared().string("paid"));
                continue;
            }
            label->setString("0");
            label->runAction(ActionText::create(0.5f, 0.f, static_cast<float>(value), true));
        }
    }
    // Items and chests have no amount to count up, so they leave the award labels as they are.
    void visit(RewardItem*) override {}
    void visit(RewardChest*) override {}

private:
    LaunchGameLayer& m_layer;
    unsigned m_index;
    int m_mode;
};

void showNode(engine::Node* node, bool visible)
{
    // A layout may leave out any of these nodes, so a missing one is passed over.
    if (node)
        node->setVisible(visible);
}

} // namespace

engine::IntrusivePtr<LaunchGameLayer> LaunchGameLayer::create(unsigned index)
{
    return engine::create<LaunchGameLayer>(index);
}

// Order matters here: the mode is chosen first, the nodes must exist before they are shown or
// hidden, and m_loaded stays false through setMode so that the rewards are filled in once, by the
// call at the end.
bool LaunchGameLayer::init(unsigned index)
{
    if (!LayerExt::init())
        return false;
    m_index = index;
    UserData& data = UserData::shared();
    // The last launch mode is remembered for the player, not per level, so it counts only where
    // this level has its three normal stars; otherwise the dialog opens in normal mode.
    const bool allStars = data.level_getScoresByIndex(static_cast<int>(index), 0) >= 3;
    m_mode = allStars ? data.level_getLastLaunchMode() : 0;

    // Players see levels counted from 1, so index 4 reads as "5". The macro has to be set before
    // the layout is read, and is erased afterwards so that no other file picks it up.
    xmlLoader::macros::set("level_index", std::to_string(index + 1));
    NodeExt::load(kPath);
    xmlLoader::macros::erase("level_index");

    // Hard mode opens with three stars in normal mode.
    showNode(getChildByPath("menu/gamemode"), allStars);
    showNode(getChildByPath("menu/reward_ads"), RewardedVideo::get().isAvailable());
    showNode(getChildByPath("menu/itemshop"), Shop::get().isAvailable());
    setMode(m_mode);
    m_loaded = true;
    showRewards();
    return true;
}

void LaunchGameLayer::setMode(int mode)
{
    // Only 1 means hard; every other number falls back to normal, which keeps m_mode at 0 or 1 for
    // the cast to GameMode.
    m_mode = mode == 1 ? 1 : 0;
    showNode(getChildByPath("mode_normal"), m_mode == 0);
    showNode(getChildByPath("mode_hard"), m_mode == 1);
    if (auto* earned = dynamic_cast<engine::Label*>(getChildByPath("earned"))) {
        const int stars = UserData::shared().level_getScoresByIndex(static_cast<int>(m_index), m_mode);
        // The line is put together from a translation and a number, so it is no text key and must
        // not be looked up as one.
        if (auto* text = dynamic_cast<Text*>(earned))
            text->useLocation(false);
        earned->setString(Language::shared().string("stars_earned") + " " + std::to_string(stars) + "/3");
    }
    if (m_loaded)
        showRewards();
}

void LaunchGameLayer::showRewards()
{
    // The count-up actions belong to the labels and take their figures by value, so they may run
    // on after this view is gone.
    RewardsView view(*this, m_index, m_mode);
    for (const auto& reward : LevelsManager::shared().getLevelRewards(m_index))
        reward->accept(&view);
}

void LaunchGameLayer::startGame()
{
    // The dialog stays up while it animates out; a second tap in that time would queue a second
    // scene change.
    if (m_starting)
        return;
    m_starting = true;
    UserData& data = UserData::shared();
    data.level_setLastLaunchMode(m_mode);
    data.save();
    // The scene change waits as long as the layout's "disappearance" action lasts, or 0.1 seconds
    // when there is no such action with a duration.
    const auto* action = dynamic_cast<engine::FiniteTimeAction*>(getAction("disappearance").get());
    const float wait = action ? action->getDuration() : 0.1f;
    // Local copies let the callback below capture plain values instead of the dialog.
    const unsigned index = m_index;
    const int mode = m_mode;
    LayerExt::disappearance(false);
    // The director outlives the dialog; the scene change must not depend on it.
    auto change = engine::Sequence::create({engine::DelayTime::create(wait), engine::CallFunc::create([index, mode] {
                                                auto scene = LevelLoadingScene::create(static_cast<int>(index),
                                                                                       static_cast<GameMode>(mode));
                                                if (scene)
                                                    engine::Director::shared().replaceScene(scene.get());
                                            })});
    if (engine::Scene* scene = getScene())
        scene->runAction(change);
}

kxCallback LaunchGameLayer::get_callback_by_description(std::string_view description)
{
    if (description == "gamemode")
        return [this](engine::Ref*) { setMode(m_mode == 1 ? 0 : 1); };
    if (description == "game")
        return [this](engine::Ref*) { startGame(); };
    if (description == "reward_ads")
        return [this](engine::Ref*) {
            // The video may end after the dialog has been closed; this reference keeps the layer
            // alive until the callback is dropped.
            engine::IntrusivePtr<LaunchGameLayer> self(this);
            // The placement name carries the index counted from 0, unlike the number on screen:
            // the fifth level ends in "_4".
            RewardedVideo::get().play("reward_video_double_level_reward_" + std::to_string(m_index), [self](bool ok) {
                // The flag is stored before the labels are refreshed, so the new figures are
                // worked out with it in place. A video that was not completed only refreshes them.
                if (ok) {
                    UserData::shared().write("double_level_reward", true);
                    UserData::shared().save();
                }
                self->showRewards();
            });
        };
    if (description == "itemshop")
        return [](engine::Ref*) { Shop::get().openItemShop(); };
    return LayerExt::get_callback_by_description(description);
}
