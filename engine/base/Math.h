// Value types for 2D geometry and colour, and the affine transform that maps a
// node's space into its parent's. Angles are degrees, clockwise on screen.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
inline float degreesToRadians(float degrees) { return degrees * kPi / 180.f; }
inline float radiansToDegrees(float radians) { return radians * 180.f / kPi; }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison. Values that went through arithmetic can differ in the last bits, so
    // compare those with fuzzyEquals().
    constexpr bool operator==(const Vec2&) const = default;

    [[nodiscard]] float length() const { return std::sqrt(x * x + y * y); }
    [[nodiscard]] constexpr float lengthSquared() const { return x * x + y * y; }
    [[nodiscard]] float distance(Vec2 o) const { return (*this - o).length(); }
    // A zero vector has no direction and comes back as zero, which avoids a division by zero.
    // Otherwise (3, 4) has length 5 and gives (0.6, 0.8).
    [[nodiscard]] Vec2 normalized() const
    {
        float l = length();
        return l > 0 ? Vec2{x / l, y / l} : Vec2{};
    }
    [[nodiscard]] constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Swapping the operands flips the sign. With y up, a positive result means o lies
    // counter-clockwise of this vector: (1, 0) with (0, 1) gives 1.
    [[nodiscard]] constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    // Mathematical angle in radians (counter-clockwise from +x).
    [[nodiscard]] float angle() const { return std::atan2(y, x); }
    // The tolerance is absolute and applies to each axis on its own, so large coordinates may need
    // a larger eps.
    [[nodiscard]] bool fuzzyEquals(Vec2 o, float eps = 1e-4f) const
    {
        return std::fabs(x - o.x) <= eps && std::fabs(y - o.y) <= eps;
    }
    // t is not clamped: between 0 and 10, t = 1.5 gives 15.
    static Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr explicit Size(Vec2 v) : width(v.x), height(v.y) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size&) const = default;
    // Both sides must be exactly zero: 0 by 10 is not zero here, though a Rect of that size is
    // empty.
    [[nodiscard]] constexpr bool isZero() const { return width == 0 && height == 0; }
    [[nodiscard]] constexpr Vec2 toVec2() const { return {width, height}; }
};

// The origin is the corner with the smallest x and y, and the queries rely on sizes that are not
// negative. With a width of -5, getMaxX() falls below getMinX() and containsPoint() accepts
// nothing.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr bool operator==(const Rect&) const = default;

    [[nodiscard]] float getMinX() const { return origin.x; }
    [[nodiscard]] float getMaxX() const { return origin.x + size.width; }
    [[nodiscard]] float getMidX() const { return origin.x + size.width / 2; }
    [[nodiscard]] float getMinY() const { return origin.y; }
    [[nodiscard]] float getMaxY() const { return origin.y + size.height; }
    [[nodiscard]] float getMidY() const { return origin.y + size.height / 2; }
    [[nodiscard]] bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // All four borders are included, so a point on the edge shared by two adjacent rectangles is
    // inside both.
    [[nodiscard]] bool containsPoint(Vec2 p) const
    {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rejects only a real gap on either axis. Touching edges count as intersecting: x ranges 0..10
    // and 10..20 pass here, yet intersection() gives them zero size.
    [[nodiscard]] bool intersectsRect(const Rect& r) const
    {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    // The overlap of two rectangles; empty (zero size) when they do not overlap.
    [[nodiscard]] Rect intersection(const Rect& r) const
    {
        float x0 = std::max(getMinX(), r.getMinX()), y0 = std::max(getMinY(), r.getMinY());
        float x1 = std::min(getMaxX(), r.getMaxX()), y1 = std::min(getMaxY(), r.getMaxY());
        // Without this test a gap would produce a negative size: ranges 0..10 and 20..30 give x0 =
        // 20 and x1 = 10.
        if (x1 <= x0 || y1 <= y0)
            return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // An empty rectangle still counts through its origin, so a union that starts from Rect()
    // stretches to (0, 0).
    [[nodiscard]] Rect unionWith(const Rect& r) const
    {
        float x0 = std::min(getMinX(), r.getMinX()), y0 = std::min(getMinY(), r.getMinY());
        float x1 = std::max(getMaxX(), r.getMaxX()), y1 = std::max(getMaxY(), r.getMaxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color4B(Color3B c, uint8_t a_ = 255) : r(c.r), g(c.g), b(c.b), a(a_) {}
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Dividing by 255 maps the byte range onto 0..1, so 51 becomes 0.2.
    constexpr Color4F(Color4B c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
    constexpr Color4F(Color3B c, float a_ = 1) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(a_) {}
    constexpr bool operator==(const Color4F&) const = default;
};

// Row form: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    // The defaults are the identity. (a, b) is where the x axis lands, (c, d) where the y axis
    // lands, and (tx, ty) where the origin lands.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    [[nodiscard]] constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    [[nodiscard]] Rect apply(const Rect& r) const;
    // this then other: (other ∘ this)(p) = other.apply(this.apply(p)).
    [[nodiscard]] constexpr AffineTransform then(const AffineTransform& o) const
    {
        // The order matters. Scaling by 2 and then moving by 10 gives tx = 10, so x = 3 becomes
        // 16; moving first gives tx = 10 * 2 = 20, so it becomes 26.
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    [[nodiscard]] AffineTransform inverted() const;
    [[nodiscard]] bool fuzzyEquals(const AffineTransform& o, float eps = 1e-4f) const;
};

// When lo is greater than hi, the result is hi.
inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

} // namespace engine
