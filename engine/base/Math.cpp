/*
 * Affine transform operations that need more than a line: bounding a transformed rectangle,
 * inversion and comparison with a tolerance.
 */
#include "engine/base/Math.h"

namespace engine {

Rect AffineTransform::apply(const Rect& r) const
{
    // Rotation can make any corner the extreme one, so all four are mapped and their axis-aligned
    // bounds returned.
    Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                 apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::inverted() const
{
    float det = a * d - b * c;
    // A zero determinant has no inverse; callers get identity.
    if (det == 0)
        return identity();
    float inv = 1.f / det;
    // Scale 2 with tx 10 inverts to scale 0.5 with tx -5.
    return {inv * d, -inv * b, -inv * c, inv * a, inv * (c * ty - d * tx), inv * (b * tx - a * ty)};
}

bool AffineTransform::fuzzyEquals(const AffineTransform& o, float eps) const
{
    return std::fabs(a - o.a) <= eps && std::fabs(b - o.b) <= eps && std::fabs(c - o.c) <= eps &&
           std::fabs(d - o.d) <= eps && std::fabs(tx - o.tx) <= eps && std::fabs(ty - o.ty) <= eps;
}

} // namespace engine
