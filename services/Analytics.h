// The analytics events the battle sends. Nothing records them until the
// analytics bridge exists; it installs itself here, and a null install puts
// the do-nothing default back.
#pragma once
#include <string>

class Analytics {
public:
    virtual ~Analytics() = default;
    // mode is 0 normal, 1 hard.
    virtual void levelStarted(int levelIndex, int mode) {}
    virtual void levelFinished(int stars, int levelIndex, int mode, bool firstRun) {}
    // A permanent upgrade bought with crystals in the garage.
    virtual void upgrade(const std::string& unit, const std::string& upgrade, int cost) {}

    [[nodiscard]] static Analytics& get();
    static void install(Analytics* analytics);
};
