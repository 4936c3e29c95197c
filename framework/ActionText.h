// Counts a number shown in a label from a start value to an end value over
// the action's duration, with an optional prefix and suffix ("x 120 gold").
// Without a start value it counts from the number the label shows when the
// action starts.
//   label->runAction(ActionText::create(1.5f, std::nullopt, 300, true, "", " pts"));
#pragma once
#include "engine/actions/Action.h"

#include <optional>
#include <string>

namespace engine {
class Label;
}

class ActionText : public engine::ActionInterval {
public:
    static engine::IntrusivePtr<ActionText> create(float duration, std::optional<float> start, float end,
                                                   bool integer, std::string prefix = {}, std::string suffix = {});
    bool init(float duration, std::optional<float> start, float end, bool integer, std::string prefix,
              std::string suffix);
    [[nodiscard]] engine::IntrusivePtr<engine::Action> clone() const override;
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;

    // The text shown for a value.
    [[nodiscard]] std::string textFor(float value) const;

private:
    std::optional<float> m_start;
    float m_from = 0;
    float m_end = 0;
    bool m_integer = false;
    std::string m_prefix;
    std::string m_suffix;
};
