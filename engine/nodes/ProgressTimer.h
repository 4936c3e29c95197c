// Shows part of a sprite as progress, 0 to 100 per cent. A bar grows from its
// midpoint along the axes whose bar change rate is 1 (rate (1, 0) with midpoint
// (0, y) fills left to right); a radial timer sweeps clockwise from 12 o'clock
// around its midpoint (counter-clockwise when reversed). The sprite is drawn
// by the timer, not as a child; its colour and opacity multiply the timer's.
#pragma once
#include "engine/nodes/Sprite.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <vector>

namespace engine {

class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static IntrusivePtr<ProgressTimer> create(Sprite* sprite);
    ProgressTimer();
    bool init() override { return initWithSprite(nullptr); }
    bool initWithSprite(Sprite* sprite);

    void setSprite(Sprite* sprite);
    [[nodiscard]] Sprite* getSprite() const { return m_sprite.get(); }
    void setType(Type type) { m_type = type; }
    [[nodiscard]] Type getType() const { return m_type; }
    // Clamped to 0..100.
    void setPercentage(float percentage);
    [[nodiscard]] float getPercentage() const { return m_percentage; }
    // In 0..1 of the sprite's size.
    void setMidpoint(Vec2 midpoint);
    [[nodiscard]] Vec2 getMidpoint() const { return m_midpoint; }
    // Per axis 0..1: how much the bar grows along x and y.
    void setBarChangeRate(Vec2 rate);
    [[nodiscard]] Vec2 getBarChangeRate() const { return m_barChangeRate; }
    void setReverseDirection(bool reverse) { m_reverse = reverse; }
    [[nodiscard]] bool isReverseDirection() const { return m_reverse; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // The visible part of the sprite as triangles in node space (empty at 0 per cent).
    struct Geometry {
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
        [[nodiscard]] float area() const;
    };
    [[nodiscard]] Geometry buildGeometry() const;
    // The visible rectangle of a bar in 0..1 of the sprite's size.
    [[nodiscard]] Rect barRegion() const;
    // The outline of the radial sweep in 0..1 of the sprite's size: the midpoint,
    // then boundary points clockwise (or counter-clockwise when reversed).
    [[nodiscard]] std::vector<Vec2> radialFan() const;

private:
    IntrusivePtr<Sprite> m_sprite;
    Type m_type = Type::Radial;
    float m_percentage = 0;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_barChangeRate{1, 1};
    bool m_reverse = false;
};

} // namespace engine
