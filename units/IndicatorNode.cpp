/*
 * Builds a health bar from two copies of one square picture: a full-width back and, above it, a
 * front that setProgress() rescales to the share left.
 */
#include "units/IndicatorNode.h"

#include "units/Palette.h"

#include <algorithm>
#include <cmath>

namespace {

engine::IntrusivePtr<engine::Sprite> bar(const engine::Color3B& color)
{
    auto sprite = engine::Sprite::create(kPathSpriteSquare);
    // The lower left corner stays put, so the front shrinks towards the left.
    sprite->setAnchorPoint(engine::Vec2(0, 0));
    sprite->setColor(color);
    return sprite;
}

// The picture's own size may be anything; the bar is always IndicatorWidth wide.
void scaleTo(engine::Sprite& sprite, float width)
{
    const engine::Size size = sprite.getContentSize();
    // A picture without width gets scale 0 instead of a division by zero.
    const float sx = size.width > 0 ? width / size.width : 0;
    const float sy = size.height > 0 ? IndicatorNode::IndicatorHeight / size.height : 0;
    sprite.setScale(sx, sy);
}

} // namespace

bool IndicatorNode::init()
{
    if (!engine::Node::init())
        return false;
    setName("health_indicator");
    const Palette& palette = currentPalette();
    auto back = bar(palette.healthLost);
    scaleTo(*back, IndicatorWidth);
    addChild(back.get(), -1);
    m_front = bar(palette.healthLeft);
    scaleTo(*m_front, IndicatorWidth);
    addChild(m_front.get(), 1);
    return true;
}

void IndicatorNode::setProgress(float progress)
{
    // NaN is caught first because clamp would let it through. A progress of 0.25 makes the front
    // 7.5 of 30 wide.
    m_progress = std::isnan(progress) ? 0.f : std::clamp(progress, 0.f, 1.f);
    if (m_front)
        scaleTo(*m_front, m_progress * IndicatorWidth);
}
