// The waves waiting for their call, one icon each, kept on the screen's edge
// nearest where the wave's route begins: a tap calls the wave early for a
// bonus, a wave with a delay calls itself when it runs out.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/scene/Node.h"

#include <pugixml.hpp>

#include <cstddef>
#include <vector>

class GameLayer;

struct WaveIcon {
    engine::IntrusivePtr<engine::Node> node;
    engine::Vec2 point;
    // Seconds until it calls itself; 0 waits for the player.
    float delay = 0;
    float showTime = 0;
    float elapsed = 0;
};

class WaveIcons {
public:
    explicit WaveIcons(GameLayer& layer) : m_layer(layer) {}

    // The cooldown and the early-call bonus of the level and the game.
    void loadParams(const pugi::xml_node& levelParams);
    // An icon for the next wave at the start of its route; shown once the cooldown or the delay has passed.
    const WaveIcon& add(const engine::Vec2& routeStart, float delay);
    void update(float dt);
    // Calls the waiting wave: pays the bonus for calling it early and takes every icon down.
    void startWave(size_t index);
    void clear();
    // A wave ended: the next icons show at once.
    void onWaveFinished();

    [[nodiscard]] const std::vector<WaveIcon>& icons() const { return m_icons; }
    [[nodiscard]] bool empty() const { return m_icons.empty(); }
    [[nodiscard]] float getWaveCooldown() const { return m_waveCooldown; }
    [[nodiscard]] int getMaxScoreForStartWave() const { return m_maxScoreForStartWave; }

private:
    GameLayer& m_layer;
    std::vector<WaveIcon> m_icons;
    float m_waveCooldown = 20;
    int m_maxScoreForStartWave = 0;
};
