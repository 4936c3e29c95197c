// Instant actions that switch their target on or off through the loader's
// "enabled" property, so they work on whatever kind of node handles it
// (menu items). "Enable" and "Disable" in action descriptions.
#pragma once
#include "engine/actions/Action.h"

class ActionEnable : public engine::ActionInstant {
public:
    static engine::IntrusivePtr<ActionEnable> create();
    bool init() { return true; }
    [[nodiscard]] engine::IntrusivePtr<engine::Action> clone() const override;
    void update(float t) override;
};

class ActionDisable : public engine::ActionInstant {
public:
    static engine::IntrusivePtr<ActionDisable> create();
    bool init() { return true; }
    [[nodiscard]] engine::IntrusivePtr<engine::Action> clone() const override;
    void update(float t) override;
};
