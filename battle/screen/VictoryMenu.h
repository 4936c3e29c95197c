// The end-of-level window, won or lost: the stars, the reward counting up,
// and the ways on: back to the map or play again. The result is stored
// before it opens, so leaving it any way keeps the stars and rewards.
#pragma once
#include "economy/rewards/Reward.h"
#include "engine/scene/Scene.h"
#include "framework/NodeExt.h"

#include <string>
#include <vector>

class VictoryMenu : public engine::Layer, public NodeExt, public IRewardVisitor {
public:
    static constexpr const char* kDirectory = "ini/gamescene";

    static engine::IntrusivePtr<VictoryMenu> create(bool won, int stars);
    using engine::Layer::init;
    bool init(bool won, int stars);

    engine::Node* as_node_pointer() override { return this; }
    kxCallback get_callback_by_description(std::string_view description) override;

    void visit(Reward* reward) override;
    void visit(RewardItem* reward) override {}
    void visit(RewardChest* reward) override;

    void cb_close();
    void cb_restart();
    // Straight on to the next level when it is open.
    void cb_next();
    // The crystals this window says the win paid.
    [[nodiscard]] unsigned getPaidCrystals() const { return m_paidCrystals; }
    [[nodiscard]] bool isWon() const { return m_won; }
    [[nodiscard]] int getStars() const { return m_stars; }

private:
    void closeScene();
    void restartScene();
    void openAward(size_t index);
    void showPayment(int level);
    [[nodiscard]] int nextLevel() const;

    bool m_won = false;
    int m_stars = 0;
    bool m_leaving = false;
    unsigned m_paidCrystals = 0;
    std::vector<std::string> m_awardNames;
};
