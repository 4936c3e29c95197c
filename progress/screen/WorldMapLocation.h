// A level's place on the world map ("wm_location"): a sprite whose children
// "state_free", "state_captured", "state_captured_again" and
// "state_unavailabled" show the level's state, with up to three stars.
// "wm_water" is the map's animated water: its shader gets the running time.
#pragma once
#include "engine/nodes/Sprite.h"
#include "framework/NodeExt.h"
#include "progress/model/LevelsManager.h"

class WorldMapLocation : public engine::Sprite, public NodeExt {
public:
    static engine::IntrusivePtr<WorldMapLocation> create();
    bool init() override;
    bool setProperty(std::string_view name, std::string_view value) override;

    void setIndex(unsigned index) { m_index = index; }
    [[nodiscard]] unsigned getIndex() const { return m_index; }
    void setState(LevelLocationState state);
    [[nodiscard]] LevelLocationState getState() const { return m_state; }
    // The opacity a state rests at.
    [[nodiscard]] static uint8_t opacityOf(LevelLocationState state);
    // The resting opacity a blink returns to.
    [[nodiscard]] static uint8_t blinkOpacityOf(LevelLocationState state);
    // Middle of the content, moved by the frame's offset and the anchor offset.
    [[nodiscard]] engine::Vec2 getCenterPoint() const;
    void setFlag(engine::Node* flag) { m_flag = flag; }
    [[nodiscard]] engine::Node* getFlag() const { return m_flag.get(); }
    void blink();

private:
    unsigned m_index = static_cast<unsigned>(-1);
    LevelLocationState m_state = LevelLocationState::unavailable;
    engine::Vec2 m_anchorOffset;
    engine::IntrusivePtr<engine::Node> m_flag;
};

class WorldMapWater : public engine::Sprite, public NodeExt {
public:
    static engine::IntrusivePtr<WorldMapWater> create();
    bool init() override;
    void update(float dt) override;
    [[nodiscard]] float getTime() const { return m_time; }

private:
    float m_time = 0;
};
