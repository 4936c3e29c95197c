// The small health bar above a damaged unit: a back for the health lost and a
// front whose width follows the share left, in the colours of the player's
// palette (units/Palette.h) when the bar is made.
#pragma once
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

#include <string_view>

inline constexpr std::string_view kPathSpriteSquare = "images/square.png";

class IndicatorNode : public engine::Node {
public:
    static constexpr float IndicatorWidth = 30;
    static constexpr float IndicatorHeight = 4;

    bool init() override;
    // Clamped to 0..1.
    void setProgress(float progress);
    [[nodiscard]] float getProgress() const { return m_progress; }

private:
    engine::IntrusivePtr<engine::Sprite> m_front;
    float m_progress = 1;
};
