/*
 * Draws one level's place on the world map according to the level's state, and animates the map's
 * water. The kLooks table ties each state to a child node and two opacities; setState applies a
 * row of it and blink returns to that row's second opacity. The water sprite only feeds running
 * time to its shader.
 */
#include "progress/screen/WorldMapLocation.h"

#include "engine/actions/ActionInterval.h"
#include "engine/render/ShaderProgram.h"
#include "engine/resources/SpriteFrame.h"
#include "framework/base/ValueFormats.h"
#include "progress/store/UserData.h"

#include <string>

namespace {

struct StateLook {
    LevelLocationState state;
    std::string_view child;
    uint8_t opacity;
    uint8_t blinkOpacity;
};
constexpr StateLook kLooks[] = {
    // A won level is drawn whole: dimmed, it read as locked. Its stars say it is won.
    {LevelLocationState::free, "state_free", 255, 255},
    {LevelLocationState::captured, "state_captured", 255, 255},
    {LevelLocationState::capturedAgain, "state_captured_again", 192, 128},
    {LevelLocationState::unavailable, "state_unavailabled", 255, 255},
};

// A state without a row falls back to the last one, unavailable. The fallback is by position, so
// reordering the table means changing the index too.
const StateLook& lookOf(LevelLocationState state)
{
    for (const StateLook& look : kLooks)
        if (look.state == state)
            return look;
    return kLooks[3];
}

} // namespace

engine::IntrusivePtr<WorldMapLocation> WorldMapLocation::create() { return engine::create<WorldMapLocation>(); }

bool WorldMapLocation::init()
{
    // The state's opacity dims the picture only; banners and stars stay clear.
    return engine::Sprite::init();
}

bool WorldMapLocation::setProperty(std::string_view name, std::string_view value)
{
    if (name != "anchoroffset")
        return NodeExt::setProperty(name, value);
    // This offset feeds getCenterPoint, so it moves the level's flag and path ends but not the
    // picture.
    m_anchorOffset = strToPoint(value);
    return true;
}

uint8_t WorldMapLocation::opacityOf(LevelLocationState state) { return lookOf(state).opacity; }
uint8_t WorldMapLocation::blinkOpacityOf(LevelLocationState state) { return lookOf(state).blinkOpacity; }

void WorldMapLocation::setState(LevelLocationState state)
{
    m_state = state;
    // Hides the children of every state first, so repeated calls leave just the current one
    // visible.
    for (const StateLook& look : kLooks)
        if (engine::Node* child = getChildByName(look.child))
            child->setVisible(false);
    const StateLook& look = lookOf(state);
    if (engine::Node* child = getChildByName(look.child))
        child->setVisible(true);
    setOpacity(look.opacity);
    const int stars = UserData::shared().level_getScoresByIndex(static_cast<int>(m_index), 0);
    for (int star = 1; star <= 3; ++star)
        if (engine::Node* node = getChildByPath("state_free/star" + std::to_string(star)))
            node->setVisible(stars >= star);
}

engine::Vec2 WorldMapLocation::getCenterPoint() const
{
    // Size 80 by 60, frame offset (2, -3) and anchor offset (0, 10) give (42, 37).
    const engine::Size size = getContentSize();
    engine::Vec2 offset;
    if (engine::SpriteFrame* frame = getSpriteFrame())
        offset = frame->getOffset();
    return engine::Vec2(size.width / 2, size.height / 2) + offset + m_anchorOffset;
}

void WorldMapLocation::blink()
{
    // A second tap during the one-second blink would otherwise leave two sequences changing the
    // opacity at once.
    stopAllActions();
    runAction(engine::Sequence::create(
        {engine::FadeTo::create(0.5f, 0), engine::FadeTo::create(0.5f, blinkOpacityOf(m_state))}));
}

engine::IntrusivePtr<WorldMapWater> WorldMapWater::create() { return engine::create<WorldMapWater>(); }

bool WorldMapWater::init()
{
    if (!engine::Sprite::init())
        return false;
    scheduleUpdate();
    return true;
}

void WorldMapWater::update(float dt)
{
    // Time adds up even while there is no shader, so one set later starts from the sprite's full
    // running time.
    m_time += dt;
    if (engine::ShaderProgram* program = getShaderProgram())
        program->setUniformFloat("u_time", m_time);
}
