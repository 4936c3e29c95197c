// Untextured shapes drawn in the node's space: lines with a width, circles,
// filled (convex) polygons with an optional border, dots and rectangles. Shapes
// accumulate as triangles until clear(); drawing submits them in one call.
#pragma once
#include "engine/render/RenderTypes.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <vector>

namespace engine {

class DrawNode : public Node {
public:
    static IntrusivePtr<DrawNode> create(float defaultLineWidth = 2);
    bool init() override { return true; }
    bool init(float defaultLineWidth)
    {
        m_lineWidth = defaultLineWidth;
        return true;
    }

    // The width of drawLine, drawRect, drawCircle and drawPoly outlines.
    void setLineWidth(float width) { m_lineWidth = width; }
    [[nodiscard]] float getLineWidth() const { return m_lineWidth; }

    void drawLine(Vec2 from, Vec2 to, Color4F color);
    // A thick line: radius is half its width; the ends are rounded.
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color);
    void drawRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
    void drawPoly(const std::vector<Vec2>& points, bool closed, Color4F color);
    // Filled with fillColor; a border of borderWidth (0: none) centred on the edges.
    void drawPolygon(const std::vector<Vec2>& points, Color4F fillColor, float borderWidth, Color4F borderColor);
    void drawSolidPoly(const std::vector<Vec2>& points, Color4F color) { drawPolygon(points, color, 0, color); }
    // angle turns the first segment's start (degrees, clockwise); lineToCenter adds a radius line.
    void drawCircle(Vec2 center, float radius, float angle, unsigned segments, bool lineToCenter, Color4F color);
    void drawSolidCircle(Vec2 center, float radius, unsigned segments, Color4F color);
    void drawDot(Vec2 position, float radius, Color4F color);
    void drawTriangle(Vec2 a, Vec2 b, Vec2 c, Color4F color);
    void clear();

    void setBlendFunc(const BlendFunc& blend) { m_blend = blend; }
    [[nodiscard]] const BlendFunc& getBlendFunc() const { return m_blend; }

    [[nodiscard]] const std::vector<Vertex>& getVertices() const { return m_vertices; }
    [[nodiscard]] const std::vector<uint16_t>& getIndices() const { return m_indices; }
    [[nodiscard]] bool isEmpty() const { return m_indices.empty(); }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // More vertices than 16-bit indices can reach are refused (logged once).
    static constexpr size_t kMaxVertices = 65535;

private:
    bool reserve(size_t vertices);
    void addQuadStrip(Vec2 a, Vec2 b, float halfWidth, Color4B color);
    void addFan(const std::vector<Vec2>& points, Color4B color);

    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
    float m_lineWidth = 2;
    BlendFunc m_blend = BlendFunc::alphaNonPremultiplied();
    bool m_overflowLogged = false;
};

} // namespace engine
