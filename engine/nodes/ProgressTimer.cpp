/*
 * Turns a percentage into the visible part of a sprite and submits it to the renderer.
 * buildGeometry takes the sprite's single stretched quad as the picture, gets the visible shape in
 * 0..1 units from barRegion or radialFan, scales it to the sprite's content size, cuts it to the
 * picture and interpolates the texture coordinates. draw builds this anew on each call and then
 * moves the vertices to world space. The setters clamp percentage, midpoint and change rate, and
 * the geometry code relies on those ranges.
 */
#include "engine/nodes/ProgressTimer.h"

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

constexpr float kTwoPi = 2 * kPi;

// Clockwise angle from 12 o'clock of a direction, in [0, 2pi).
float sweepAngle(Vec2 d, bool reverse)
{
    // The arguments are x first, then y, which puts zero straight up and lets the angle grow
    // towards +x: (1, 0) gives pi/2, three o'clock. Negating x mirrors this for the reverse sweep.
    float a = std::atan2(reverse ? -d.x : d.x, d.y);
    return a < 0 ? a + kTwoPi : a;
}

// Where a ray from inside the unit square leaves it.
Vec2 exitPoint(Vec2 from, Vec2 dir)
{
    // t becomes the smallest step along dir that reaches a side the ray is heading for. A
    // component within 1e-6 of zero counts as parallel to its sides and is left out, which also
    // avoids dividing by it. From (0.5, 0.5) along (1, 0), t is 0.5 and the exit is (1, 0.5).
    float t = std::numeric_limits<float>::max();
    if (dir.x > 1e-6f)
        t = std::min(t, (1 - from.x) / dir.x);
    else if (dir.x < -1e-6f)
        t = std::min(t, -from.x / dir.x);
    if (dir.y > 1e-6f)
        t = std::min(t, (1 - from.y) / dir.y);
    else if (dir.y < -1e-6f)
        t = std::min(t, -from.y / dir.y);
    if (t == std::numeric_limits<float>::max())
        return from;
    Vec2 p = from + dir * t;
    return Vec2(clampf(p.x, 0, 1), clampf(p.y, 0, 1));
}

// One Sutherland-Hodgman step: keep the side of the axis line where inside() holds.
template <class Inside, class Cross>
std::vector<Vec2> clipAgainst(const std::vector<Vec2>& poly, Inside inside, Cross cross)
{
    std::vector<Vec2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        // The modulo joins the last point back to the first. cross() is called just for edges
        // whose ends lie on different sides, so the divisors in atX and atY are not zero.
        Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        bool ia = inside(a), ib = inside(b);
        if (ia)
            out.push_back(a);
        if (ia != ib)
            out.push_back(cross(a, b));
    }
    return out;
}

std::vector<Vec2> clipToRect(std::vector<Vec2> poly, const Rect& r)
{
    auto atX = [](Vec2 a, Vec2 b, float x) { return Vec2(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)); };
    auto atY = [](Vec2 a, Vec2 b, float y) { return Vec2(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y); };
    float x0 = r.getMinX(), x1 = r.getMaxX(), y0 = r.getMinY(), y1 = r.getMaxY();
    // Each pass cuts the result of the one before. A triangle can gain one point per side, so up
    // to seven come out, and the shape stays convex, which addPolygon needs.
    poly = clipAgainst(poly, [&](Vec2 p) { return p.x >= x0; }, [&](Vec2 a, Vec2 b) { return atX(a, b, x0); });
    poly = clipAgainst(poly, [&](Vec2 p) { return p.x <= x1; }, [&](Vec2 a, Vec2 b) { return atX(a, b, x1); });
    poly = clipAgainst(poly, [&](Vec2 p) { return p.y >= y0; }, [&](Vec2 a, Vec2 b) { return atY(a, b, y0); });
    poly = clipAgainst(poly, [&](Vec2 p) { return p.y <= y1; }, [&](Vec2 a, Vec2 b) { return atY(a, b, y1); });
    return poly;
}

Color4B modulate(Color4B a, Color3B c, uint8_t opacity)
{
    return Color4B(static_cast<uint8_t>(a.r * c.r / 255), static_cast<uint8_t>(a.g * c.g / 255),
                   static_cast<uint8_t>(a.b * c.b / 255), static_cast<uint8_t>(a.a * opacity / 255));
}

} // namespace

IntrusivePtr<ProgressTimer> ProgressTimer::create(Sprite* sprite)
{
    auto timer = make_intrusive<ProgressTimer>();
    timer->initWithSprite(sprite);
    return timer;
}

ProgressTimer::ProgressTimer() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    m_sprite = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage)
{
    // NaN fails every ordered comparison, so it is replaced before the clamp and the <= 0 tests
    // further on.
    if (std::isnan(percentage))
        percentage = 0;
    m_percentage = clampf(percentage, 0, 100);
}

void ProgressTimer::setMidpoint(Vec2 midpoint) { m_midpoint = Vec2(clampf(midpoint.x, 0, 1), clampf(midpoint.y, 0, 1)); }

void ProgressTimer::setBarChangeRate(Vec2 rate) { m_barChangeRate = Vec2(clampf(rate.x, 0, 1), clampf(rate.y, 0, 1)); }

// An axis with rate 0 has extent 1, one with rate 1 has extent alpha. At 40 per cent with rate (1,
// 0) and midpoint (0, 0.5), half is (0.2, 0.5); x runs from -0.2 to 0.2 and is then shifted to
// 0..0.4.
Rect ProgressTimer::barRegion() const
{
    float alpha = m_percentage / 100.f;
    // Axes that do not change stay full; changing axes grow from the midpoint.
    Vec2 half((1 - m_barChangeRate.x + alpha * m_barChangeRate.x) / 2,
              (1 - m_barChangeRate.y + alpha * m_barChangeRate.y) / 2);
    Vec2 lo = m_midpoint - half, hi = m_midpoint + half;
    // A midpoint near an edge pushes the bar back inside rather than cutting it.
    auto keepInside = [](float& from, float& to) {
        if (from < 0) {
            to -= from;
            from = 0;
        }
        if (to > 1) {
            from -= to - 1;
            to = 1;
        }
    };
    keepInside(lo.x, hi.x);
    keepInside(lo.y, hi.y);
    return Rect(lo, Size(hi.x - lo.x, hi.y - lo.y));
}

// At 25 per cent around the centre, end is pi/2: the fan is the midpoint, (0.5, 1), the corner (1,
// 1) at pi/4, and the exit point (1, 0.5).
std::vector<Vec2> ProgressTimer::radialFan() const
{
    std::vector<Vec2> fan;
    float alpha = m_percentage / 100.f;
    if (alpha <= 0)
        return fan;
    const Vec2 m = m_midpoint;
    const float end = alpha * kTwoPi;
    fan.push_back(m);
    fan.push_back(Vec2(m.x, 1));

    struct Corner {
        Vec2 p;
        float angle;
    };
    std::vector<Corner> corners;
    for (Vec2 c : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        Vec2 d = c - m;
        // The midpoint may lie on a corner, and that corner then has no direction to measure.
        if (d.lengthSquared() < 1e-12f)
            continue;
        float a = sweepAngle(d, m_reverse);
        // A corner straight above the midpoint is where the sweep ends, not starts.
        if (a < 1e-6f)
            a = kTwoPi;
        corners.push_back({c, a});
    }
    // The list above is in clockwise order from the top right; a reversed sweep or an angle moved
    // to 2pi needs another order.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) { return a.angle < b.angle; });
    for (const Corner& c : corners)
        if (c.angle < end)
            fan.push_back(c.p);

    Vec2 dir(std::sin(end), std::cos(end));
    if (m_reverse)
        dir.x = -dir.x;
    // A full sweep closes on exactly the start point, because sin(2pi) in floats is not quite
    // zero.
    fan.push_back(alpha >= 1 ? Vec2(m.x, 1) : exitPoint(m, dir));
    return fan;
}

float ProgressTimer::Geometry::area() const
{
    float total = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vec2 a = vertices[indices[i]].pos, b = vertices[indices[i + 1]].pos, c = vertices[indices[i + 2]].pos;
        // The absolute value makes the sum independent of winding, which differs between clockwise
        // and reversed fans.
        total += std::fabs((b - a).cross(c - a)) / 2;
    }
    return total;
}

ProgressTimer::Geometry ProgressTimer::buildGeometry() const
{
    Geometry g;
    if (!m_sprite || m_percentage <= 0)
        return g;
    std::vector<Quad> quads = m_sprite->buildQuads(true);
    if (quads.empty())
        return g;
    const Quad& q = quads.front();
    // For a trimmed frame this rectangle is smaller than the content size, while percentages refer
    // to the whole content size.
    const Rect picture(q.bl.pos, Size(q.tr.pos.x - q.bl.pos.x, q.tr.pos.y - q.bl.pos.y));
    const Size size = m_sprite->getContentSize();
    if (picture.size.width <= 0 || picture.size.height <= 0)
        return g;
    Color4B color = modulate(m_sprite->vertexColor(), getDisplayedColor(), getDisplayedOpacity());

    // A node-space point inside the picture, with its texture coordinates.
    auto vertexAt = [&](Vec2 p) {
        float s = (p.x - picture.getMinX()) / picture.size.width;
        float t = (p.y - picture.getMinY()) / picture.size.height;
        // Blending all four corners, not just a minimum and maximum, also serves rotated frames,
        // where u changes along y.
        float bu = q.bl.u + (q.br.u - q.bl.u) * s, bv = q.bl.v + (q.br.v - q.bl.v) * s;
        float tu = q.tl.u + (q.tr.u - q.tl.u) * s, tv = q.tl.v + (q.tr.v - q.tl.v) * s;
        return Vertex{p, color, bu + (tu - bu) * t, bv + (tv - bv) * t};
    };
    auto toNode = [&](Vec2 unit) { return Vec2(unit.x * size.width, unit.y * size.height); };
    auto addPolygon = [&](const std::vector<Vec2>& poly) {
        if (poly.size() < 3)
            return;
        // Indices count from the vertices already stored, so each polygon can be appended on its
        // own.
        auto base = static_cast<uint16_t>(g.vertices.size());
        for (Vec2 p : poly)
            g.vertices.push_back(vertexAt(p));
        for (size_t i = 1; i + 1 < poly.size(); ++i) {
            g.indices.push_back(base);
            g.indices.push_back(static_cast<uint16_t>(base + i));
            g.indices.push_back(static_cast<uint16_t>(base + i + 1));
        }
    };

    if (m_type == Type::Bar) {
        Rect bar = barRegion();
        Rect node(toNode(bar.origin), Size(bar.size.width * size.width, bar.size.height * size.height));
        Rect shown = node.intersection(picture);
        if (shown.isEmpty())
            return g;
        // bl, br, tl, tr: the same corner order as a quad.
        for (Vec2 p : {Vec2(shown.getMinX(), shown.getMinY()), Vec2(shown.getMaxX(), shown.getMinY()),
                       Vec2(shown.getMinX(), shown.getMaxY()), Vec2(shown.getMaxX(), shown.getMaxY())})
            g.vertices.push_back(vertexAt(p));
        // draw reads the four vertices back as a Quad, so their order must stay as it is.
        g.indices = {0, 1, 2, 1, 3, 2};
        return g;
    }

    std::vector<Vec2> fan = radialFan();
    for (size_t i = 1; i + 1 < fan.size(); ++i) {
        std::vector<Vec2> tri{toNode(fan[0]), toNode(fan[i]), toNode(fan[i + 1])};
        // Slivers arise when, for example, the midpoint lies on the top edge and equals the
        // sweep's start point.
        if (std::fabs((tri[1] - tri[0]).cross(tri[2] - tri[0])) < 1e-6f)
            continue;
        addPolygon(clipToRect(std::move(tri), picture));
    }
    return g;
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (!m_sprite || !m_sprite->getTexture() || getDisplayedOpacity() == 0)
        return;
    Geometry g = buildGeometry();
    if (g.indices.empty())
        return;
    for (Vertex& v : g.vertices)
        v.pos = nodeToWorld.apply(v.pos);
    // The timer's own shader wins over the sprite's; texture and blending come from the sprite.
    const DrawState state(m_sprite->getTexture(), m_sprite->getBlendFunc(),
                          getShaderProgram() ? getShaderProgram() : m_sprite->getShaderProgram(), getGlobalZOrder());
    if (m_type == Type::Bar && g.vertices.size() == 4) {
        Quad q{g.vertices[0], g.vertices[1], g.vertices[2], g.vertices[3]};
        renderer.drawQuads(state, &q, 1);
        return;
    }
    renderer.drawTriangles(state, g.vertices.data(), g.vertices.size(), g.indices.data(), g.indices.size());
}

} // namespace engine
