// A picture on the map that is no unit: trees, flags, smoke. One that the
// file marks "interactive" pays "scores" silver once it has been tapped
// "touches" times, and then goes.
#pragma once
#include "engine/nodes/Sprite.h"
#include "framework/NodeExt.h"

#include <string>

class Decoration : public engine::Sprite, public NodeExt {
public:
    static engine::IntrusivePtr<Decoration> create();

    bool setProperty(std::string_view name, std::string_view value) override;

    [[nodiscard]] bool isInteractive() const { return m_interactive; }
    [[nodiscard]] int getTouchesLeft() const { return m_touches; }
    [[nodiscard]] int getScores() const { return m_scores; }
    // One tap taken; true when it was the last one.
    bool touch();

    void setStartPosition(const engine::Vec2& position) { m_startPosition = position; }
    [[nodiscard]] const engine::Vec2& getStartPosition() const { return m_startPosition; }
    void setActionDescription(const std::string& action) { m_action = action; }
    [[nodiscard]] const std::string& getActionDescription() const { return m_action; }

private:
    bool m_interactive = false;
    int m_touches = 0;
    int m_scores = 0;
    engine::Vec2 m_startPosition;
    std::string m_action;
};
