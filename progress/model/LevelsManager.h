// The levels of the world map: which exist (one map file each), which earlier
// levels each depends on, the rewards each pays, and the state of every
// level's location. The game board reports each finished level here; the
// world map reads the states and listens for their changes.
#pragma once
#include "economy/rewards/Reward.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/base/Observer.h"
#include "framework/base/Singlton.h"

#include <map>
#include <string_view>
#include <vector>

enum class LevelLocationState : int {
    free = 0,          // won
    captured = 1,      // open, not yet won
    capturedAgain = 2, // won, then captured again
    unavailable = 3,   // locked
};

struct LevelInfo {
    int waves = 0;
    int healths = 0;
    int startscore = 0;
};

class LevelsManager : public Singlton<LevelsManager>, public Observer<void()> {
public:
    static constexpr std::string_view kDependenciesFile = "ini/level_dependencies.xml";
    static constexpr std::string_view kRewardsFile = "ini/level_rewards.xml";
    static constexpr unsigned kMaxLevels = 50;

    using Rewards = std::vector<IntrusivePtr<Reward>>;

    void onCreate() override;
    // Reads the files again and recomputes the states (a new launch, the editor, tests).
    void reload();

    [[nodiscard]] unsigned getLevelsCount() const { return static_cast<unsigned>(m_infos.size()); }
    [[nodiscard]] bool isLevelExist(unsigned index) const { return m_infos.count(index) != 0; }
    // An empty info for an unknown level.
    [[nodiscard]] const LevelInfo& getLevelInfo(unsigned index) const;
    // Unknown levels are unavailable.
    [[nodiscard]] LevelLocationState getLevelState(unsigned index) const;
    [[nodiscard]] const std::vector<unsigned>& getLevelDependencies(unsigned index) const;
    [[nodiscard]] const Rewards& getLevelRewards(unsigned index) const;
    [[nodiscard]] bool isLevelComplited(unsigned index) const;
    [[nodiscard]] unsigned getPassedLevels() const;
    [[nodiscard]] bool isLevelCapturedAgain(unsigned index) const;

    // The end of a level, with the stars earned (0 for a loss). Each mode
    // credits a level once: its rewards pay out for stars better than any
    // paid in that mode before, items only on the mode's first win.
    void onLevelFinished(unsigned index, int stars, int mode = 0);
    void onLevelStarted(unsigned index) {}
    // The hook for recapturing won locations; no rule fires yet.
    void checkCaptures() {}

    // The level editor's toggle; refuses a dependency that would close a cycle.
    void addDependency(unsigned level, unsigned dependency);
    // Writes the dependencies file as plain XML (level editor).
    bool saveDependencies(std::string_view path = kDependenciesFile) const;
    void refreshStates();

    // The stars whose rewards a level has paid so far in a mode.
    [[nodiscard]] int getRewardedStars(unsigned index, int mode = 0) const;
    // The share of the file's amounts a win with these stars would pay now
    // (the doubling included); 0 when those stars were paid already.
    [[nodiscard]] float payableFactor(unsigned index, int mode, int stars) const;
    // Whether the next win in the mode would give the items and chests too.
    [[nodiscard]] bool paysItems(unsigned index, int mode) const;

    // What the last finished level really paid, for the result window.
    struct Payment {
        int index = -1;
        int mode = 0;
        int stars = 0;
        int paidBefore = 0; // the stars the mode had paid for
        unsigned crystals = 0;
        unsigned gold = 0;
        unsigned silver = 0;
        bool items = false;
        [[nodiscard]] bool paid() const { return crystals || gold || silver || items; }
    };
    [[nodiscard]] const Payment& getLastPayment() const { return m_lastPayment; }
    // The share of a level reward that a number of stars earns.
    [[nodiscard]] static float rewardFactor(int stars);

private:
    void loadLevelInfos();
    void loadRewards();
    void loadDependencies();
    // Whether to is reachable from from through the dependencies.
    [[nodiscard]] bool dependsOn(unsigned from, unsigned to) const;

    std::map<unsigned, std::vector<unsigned>> m_dependencies;
    std::map<unsigned, LevelInfo> m_infos;
    std::map<unsigned, Rewards> m_rewards;
    std::map<unsigned, LevelLocationState> m_states;
    Payment m_lastPayment;
};
