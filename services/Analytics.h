// The analytics events the game's screens send, reaching the statistics
// bridge. A test may install a recorder in its place; a null install puts
// the bridge back.
#pragma once
#include <string>
#include <string_view>

class Analytics {
public:
    virtual ~Analytics() = default;
    // mode is 0 normal, 1 hard.
    virtual void levelStarted(int levelIndex, int mode);
    virtual void levelFinished(int stars, int levelIndex, int mode, bool firstRun);
    // level is the tower's level before the change.
    virtual void towerBuilt(std::string_view name, int levelIndex, int mode);
    virtual void towerUpgraded(std::string_view name, int level, int levelIndex, int mode);
    virtual void towerSold(std::string_view name, int level, int levelIndex, int mode);
    // A permanent upgrade bought with crystals in the garage.
    virtual void upgrade(const std::string& unit, const std::string& upgrade, int cost);

    [[nodiscard]] static Analytics& get();
    static void install(Analytics* analytics);
};
