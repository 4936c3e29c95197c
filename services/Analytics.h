// The analytics events the battle sends. Nothing records them until the
// analytics bridge exists; it installs itself here, and a null install puts
// the do-nothing default back.
#pragma once
#include <string_view>

#include <string>

class Analytics {
public:
    virtual ~Analytics() = default;
    // mode is 0 normal, 1 hard.
    virtual void levelStarted(int levelIndex, int mode) {}
    virtual void levelFinished(int stars, int levelIndex, int mode, bool firstRun) {}
    // level is the tower's level before the change.
    virtual void towerBuilt(std::string_view name, int levelIndex) {}
    virtual void towerUpgraded(std::string_view name, int level, int levelIndex) {}
    virtual void towerSold(std::string_view name, int level, int levelIndex) {}
    // A permanent upgrade bought with crystals in the garage.
    virtual void upgrade(const std::string& unit, const std::string& upgrade, int cost) {}

    [[nodiscard]] static Analytics& get();
    static void install(Analytics* analytics);
};
