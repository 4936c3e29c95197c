// The analytics events the battle sends. Nothing records them until the
// analytics bridge exists; it installs itself here, and a null install puts
// the do-nothing default back.
#pragma once

class Analytics {
public:
    virtual ~Analytics() = default;
    // mode is 0 normal, 1 hard.
    virtual void levelStarted(int levelIndex, int mode) {}
    virtual void levelFinished(int stars, int levelIndex, int mode, bool secondReport) {}

    [[nodiscard]] static Analytics& get();
    static void install(Analytics* analytics);
};
