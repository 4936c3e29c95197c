/*
 * Turns shape calls into coloured triangles in node space. Outlines become one quad per edge
 * through addQuadStrip and fills become a fan through addFan; both ask reserve for room before
 * they append to the shared vertex and index arrays. draw transforms and tints a copy of the
 * vertices, so the stored shapes can be submitted again on later frames until clear empties them.
 */
#include "engine/nodes/DrawNode.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

Color4B toBytes(Color4F c)
{
    // Clamping first keeps the result within a byte: 0.5 becomes 127.5 and rounds to 128, and 1.7
    // becomes 255.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(clampf(v, 0, 1) * 255.f)); };
    return Color4B(b(c.r), b(c.g), b(c.b), b(c.a));
}

std::vector<Vec2> circlePoints(Vec2 center, float radius, float angleDegrees, unsigned segments)
{
    // Three points are the fewest that enclose an area; the upper bound limits what one circle can
    // take from the vertex budget.
    segments = std::clamp(segments, 3u, 1024u);
    std::vector<Vec2> points;
    points.reserve(segments);
    const float start = degreesToRadians(angleDegrees);
    for (unsigned i = 0; i < segments; ++i) {
        // Clockwise on screen, like node rotation.
        float a = start - 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(center + Vec2(std::cos(a), std::sin(a)) * radius);
    }
    // The first point is not repeated at the end, so outlines must be closed by the caller. Four
    // segments at angle 0 and radius 1 give (1,0), (0,-1), (-1,0), (0,1).
    return points;
}

} // namespace

IntrusivePtr<DrawNode> DrawNode::create(float defaultLineWidth) { return engine::create<DrawNode>(defaultLineWidth); }

// Checks for room without allocating or appending. A shape is refused whole, so the index list
// never points at missing vertices, and a smaller shape may still fit after a larger one was
// refused.
bool DrawNode::reserve(size_t vertices)
{
    if (m_vertices.size() + vertices <= kMaxVertices)
        return true;
    if (!m_overflowLogged) {
        log("DrawNode: more than %zu vertices; further shapes are dropped until clear()", kMaxVertices);
        m_overflowLogged = true;
    }
    return false;
}

void DrawNode::addQuadStrip(Vec2 a, Vec2 b, float halfWidth, Color4B color)
{
    Vec2 d = (b - a).normalized();
    // Coinciding ends give no direction to widen along. The room check comes last so that a
    // degenerate line cannot trigger the overflow message.
    if (d == Vec2() || halfWidth <= 0 || !reserve(4))
        return;
    // The direction turned by 90 degrees and scaled to half the width. From (0,0) to (10,0) with
    // half width 1, n is (0,1) and the corners are (0,-1), (10,-1), (0,1), (10,1).
    Vec2 n(-d.y * halfWidth, d.x * halfWidth);
    auto base = static_cast<uint16_t>(m_vertices.size());
    for (Vec2 p : {a - n, b - n, a + n, b + n})
        m_vertices.push_back(Vertex{p, color});
    // Two triangles that share the diagonal between corners 1 and 2.
    for (int i : {0, 1, 2, 1, 3, 2})
        m_indices.push_back(static_cast<uint16_t>(base + i));
}

void DrawNode::addFan(const std::vector<Vec2>& points, Color4B color)
{
    if (points.size() < 3 || !reserve(points.size()))
        return;
    // Taken before the vertices are appended, so that it is the index of the first new one.
    auto base = static_cast<uint16_t>(m_vertices.size());
    for (Vec2 p : points)
        m_vertices.push_back(Vertex{p, color});
    // All triangles share the first point, so n points give n - 2 triangles: four points give
    // 0,1,2 and 0,2,3.
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        m_indices.push_back(base);
        m_indices.push_back(static_cast<uint16_t>(base + i));
        m_indices.push_back(static_cast<uint16_t>(base + i + 1));
    }
}

void DrawNode::drawLine(Vec2 from, Vec2 to, Color4F color) { addQuadStrip(from, to, m_lineWidth / 2, toBytes(color)); }

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color)
{
    // When both ends coincide the strip is skipped and the two discs still leave a dot.
    addQuadStrip(from, to, radius, toBytes(color));
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void DrawNode::drawRect(Vec2 origin, Vec2 destination, Color4F color)
{
    drawPoly({origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)}, true, color);
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    addFan({origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)}, toBytes(color));
}

void DrawNode::drawPoly(const std::vector<Vec2>& points, bool closed, Color4F color)
{
    if (points.size() < 2)
        return;
    Color4B c = toBytes(color);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        addQuadStrip(points[i], points[i + 1], m_lineWidth / 2, c);
    // With two points the closing edge would cover the same line a second time.
    if (closed && points.size() > 2)
        addQuadStrip(points.back(), points.front(), m_lineWidth / 2, c);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, Color4F fillColor, float borderWidth, Color4F borderColor)
{
    if (points.size() < 3)
        return;
    addFan(points, toBytes(fillColor));
    if (borderWidth <= 0)
        return;
    Color4B c = toBytes(borderColor);
    // The modulo joins the last point back to the first. The border follows the fill in the index
    // list, so it is drawn over it.
    for (size_t i = 0; i < points.size(); ++i)
        addQuadStrip(points[i], points[(i + 1) % points.size()], borderWidth / 2, c);
}

void DrawNode::drawCircle(Vec2 center, float radius, float angle, unsigned segments, bool lineToCenter, Color4F color)
{
    std::vector<Vec2> points = circlePoints(center, radius, angle, segments);
    drawPoly(points, true, color);
    // front() is valid because circlePoints returns at least three points.
    if (lineToCenter)
        drawLine(center, points.front(), color);
}

void DrawNode::drawSolidCircle(Vec2 center, float radius, unsigned segments, Color4F color)
{
    addFan(circlePoints(center, radius, 0, segments), toBytes(color));
}

void DrawNode::drawDot(Vec2 position, float radius, Color4F color)
{
    if (radius <= 0)
        return;
    // Enough segments that a dot looks round at its size.
    auto segments = static_cast<unsigned>(std::clamp(radius * 2, 8.f, 64.f));
    drawSolidCircle(position, radius, segments, color);
}

void DrawNode::drawTriangle(Vec2 a, Vec2 b, Vec2 c, Color4F color) { addFan({a, b, c}, toBytes(color)); }

void DrawNode::clear()
{
    m_vertices.clear();
    m_indices.clear();
    // Lets the overflow message appear again for the next set of shapes.
    m_overflowLogged = false;
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (m_indices.empty())
        return;
    uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0)
        return;
    Color3B tint = getDisplayedColor();
    // A copy, because the stored vertices must stay in node space and untinted for the next draw.
    // Its order is unchanged, so the stored indices still fit.
    std::vector<Vertex> world = m_vertices;
    for (Vertex& v : world) {
        v.pos = nodeToWorld.apply(v.pos);
        // Byte values are multiplied as fractions of 255, rounding down: 200 tinted by 128 gives
        // 100.
        v.color = Color4B(static_cast<uint8_t>(v.color.r * tint.r / 255), static_cast<uint8_t>(v.color.g * tint.g / 255),
                          static_cast<uint8_t>(v.color.b * tint.b / 255),
                          static_cast<uint8_t>(v.color.a * opacity / 255));
    }
    renderer.drawTriangles(drawState(nullptr, m_blend), world.data(), world.size(), m_indices.data(), m_indices.size());
}

} // namespace engine
