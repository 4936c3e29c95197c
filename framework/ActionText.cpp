/*
 * Runs a number from a start to an end value and writes it into a label as text. create hands its
 * settings to init; startWithTarget then fixes m_from, the number counting begins at, and must run
 * before update, which blends m_from and m_end by t and lets textFor turn the result into text. A
 * target that isn't a label is left alone.
 */
#include "framework/ActionText.h"

#include "engine/nodes/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

engine::IntrusivePtr<ActionText> ActionText::create(float duration, std::optional<float> start, float end,
                                                    bool integer, std::string prefix, std::string suffix)
{
    auto action = engine::make_intrusive<ActionText>();
    action->init(duration, start, end, integer, std::move(prefix), std::move(suffix));
    return action;
}

bool ActionText::init(float duration, std::optional<float> start, float end, bool integer, std::string prefix,
                      std::string suffix)
{
    initWithDuration(duration);
    m_start = start;
    m_end = end;
    m_integer = integer;
    m_prefix = std::move(prefix);
    m_suffix = std::move(suffix);
    return true;
}

engine::IntrusivePtr<engine::Action> ActionText::clone() const
{
    // Passes on m_start, not m_from, so a copy without a start value reads its own label when it
    // starts.
    return create(m_duration, m_start, m_end, m_integer, m_prefix, m_suffix);
}

void ActionText::startWithTarget(engine::Node* target)
{
    engine::ActionInterval::startWithTarget(target);
    if (m_start) {
        m_from = *m_start;
        return;
    }
    auto* label = dynamic_cast<engine::Label*>(target);
    m_from = label ? std::strtof(label->getString().c_str(), nullptr) : 0.f;
    // A text such as "inf" or "nan" parses to a value that can't be counted from.
    if (!std::isfinite(m_from))
        m_from = 0;
}

std::string ActionText::textFor(float value) const
{
    char number[64];
    if (m_integer) {
        // Truncated; clamped so that any value converts defined.
        double clamped = std::isfinite(value) ? std::clamp<double>(value, -2147483648.0, 2147483647.0) : 0.0;
        std::snprintf(number, sizeof number, "%d", static_cast<int>(clamped));
    } else {
        std::snprintf(number, sizeof number, "%.2f", static_cast<double>(value));
        // "1.50" reads better as "1.5", "2.00" as "2".
        std::string text = number;
        if (text.find('.') != std::string::npos) {
            // Only zeros after the point go: "100.00" becomes "100." and then "100".
            while (text.back() == '0')
                text.pop_back();
            if (text.back() == '.')
                text.pop_back();
        }
        return m_prefix + text + m_suffix;
    }
    return m_prefix + number + m_suffix;
}

void ActionText::update(float t)
{
    auto* label = dynamic_cast<engine::Label*>(m_target);
    if (!label)
        return;
    // From 100 to 300, t = 0.25 gives 150.
    label->setString(textFor(m_from + (m_end - m_from) * t));
}
