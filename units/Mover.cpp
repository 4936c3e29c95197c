#include "units/Mover.h"

#include "engine/base/Log.h"
#include "units/UnitHelpers.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {
constexpr double kPiD = 3.14159265358979323846;
// Degrees; far above the cheap angle's error.
constexpr float kApproxMargin = 0.01f;
constexpr float kUnitSlack = 1e-3f;

float pos(float x) { return x > 0 ? x : 0.f; }

// Arc tangent on [0, 1] to within 1e-5 radians (a classic odd polynomial).
float atanUnit(float x)
{
    const float x2 = x * x;
    return x * (0.9998660f + x2 * (-0.3302995f + x2 * (0.1801410f + x2 * (-0.0851330f + x2 * 0.0208351f))));
}

// Screen degrees of v in [0, 360), within well under kApproxMargin of the exact value.
float approxScreenAngle(const engine::Vec2& v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y);
    if (!(ax > 0 || ay > 0))
        return 0;
    constexpr float halfPi = engine::kPi / 2;
    float a = ax >= ay ? atanUnit(ay / ax) : halfPi - atanUnit(ax / ay);
    if (v.x < 0)
        a = engine::kPi - a;
    float degrees = engine::radiansToDegrees(v.y < 0 ? a : -a);
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

void appendAngles(std::vector<unsigned>& angles, std::string_view list)
{
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view token = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        while (!token.empty() && token.front() == ' ')
            token.remove_prefix(1);
        while (!token.empty() && token.back() == ' ')
            token.remove_suffix(1);
        if (token.empty())
            continue;
        unsigned angle = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), angle);
        if (error != std::errc{} || end != token.data() + token.size()) {
            engine::log("Mover: allowangles entry [%.*s] is not an angle in degrees; skipped",
                        static_cast<int>(token.size()), token.data());
            continue;
        }
        angles.push_back(angle);
    }
}
} // namespace

float getAngle(const engine::Vec2& a, const engine::Vec2& b)
{
    // In double, so that exact diagonals come out as exact sector boundaries.
    const double cross = double(a.x) * b.y - double(b.x) * a.y;
    const double dot = double(a.x) * b.x + double(a.y) * b.y;
    return static_cast<float>(-std::atan2(cross, dot) * 180.0 / kPiD);
}

float getDirectionByVector(const engine::Vec2& v) { return getAngle({1, 0}, v); }

engine::Vec2 getVectorByDirection(float degrees)
{
    const double r = degrees * kPiD / 180.0;
    return {static_cast<float>(std::cos(r)), static_cast<float>(-std::sin(r))};
}

void Mover::setRoute(const std::vector<RoutePoint>& points)
{
    ++m_routeGeneration;
    m_route = points;
    if (m_route.empty()) {
        onFinish();
        return;
    }
    for (auto& point : m_route) {
        point.position.x += 2 * rand_minus1_1();
        point.position.y += 2 * rand_minus1_1();
    }
    const engine::Vec2 first = m_route.front().position;
    setDirection(m_route.size() > 1 ? (m_route[1].position - first).normalized() : engine::Vec2{1, 0});
    setLocation(first);
}

void Mover::update(float dt, const engine::Vec2* followed)
{
    if (m_route.empty())
        return;
    // A stopped or paused mover looks at its next point (triggers still fire)
    // but consumes nothing and moves nothing.
    const float step = pos(m_velocity * dt);
    const unsigned generation = m_routeGeneration;
    engine::Vec2 delta;
    float distance = 0;
    while (!m_route.empty()) {
        RoutePoint& point = m_route.front();
        const engine::Vec2 target = point.target(followed);
        delta = target - m_position;
        distance = delta.length();
        if (point.triggerCount != 0)
            checkTriger(point, distance);
        // The notifier started another route: that one begins on the next frame.
        if (generation != m_routeGeneration)
            return;
        // Or it emptied this one in place: nothing is left to consume.
        if (m_route.empty())
            break;
        if (!(distance < step))
            break;
        m_route.erase(m_route.begin());
    }
    delta = distance > 0 ? delta / distance : engine::Vec2{};
    // The map is seen at an angle: full speed across, half speed up and down.
    const float k = (std::fabs(delta.x) + 1) / 2;
    // The step's direction is delta itself; no need to normalise it again.
    place(m_position + delta * (step * k), step > 0 ? delta : engine::Vec2{});
    if (m_route.empty() && generation == m_routeGeneration)
        onFinish();
}

void Mover::checkTriger(RoutePoint& point, float distance)
{
    if (point.triggerCount == 0 || !(distance <= point.triggerRadius) || !m_trigerNotifier)
        return;
    --point.triggerCount;
    // A copy: the notifier may change the route.
    const std::string message = point.message;
    m_trigerNotifier(message);
}

void Mover::setLocation(const engine::Vec2& point) { place(point, (point - m_position).normalized()); }

void Mover::place(const engine::Vec2& point, const engine::Vec2& direction)
{
    m_position = point;
    if (direction != engine::Vec2{})
        setDirection(direction);
    if (m_onChangePosition)
        m_onChangePosition(m_position, m_direction);
}

void Mover::setDirection(const engine::Vec2& direction)
{
    m_direction = direction;
    if (!sameSectorAsBefore(direction)) {
        // Most directions lie well inside a sector, where a cheap angle decides
        // as well as the exact one; only near a bound is the exact one needed.
        float closest = 0;
        m_sector = findSector(approxScreenAngle(direction), closest);
        if (closest > kApproxMargin) {
            rememberSector(direction, closest - kApproxMargin);
        } else {
            float angle = getDirectionByVector(direction);
            while (angle < 0)
                angle += 360;
            m_sector = findSector(angle, closest);
            m_sectorMargin = 0;
        }
    }
    if (m_sector >= 0)
        m_currentAngle = m_allowAngles[static_cast<size_t>(m_sector)];
}

bool Mover::sameSectorAsBefore(const engine::Vec2& direction) const
{
    if (!(m_sectorMargin > 0) || std::fabs(direction.lengthSquared() - 1) > kUnitSlack)
        return false;
    // For near-unit vectors |cross| bounds the sine of the angle between them,
    // and sin x >= 2x/pi: a turn that small cannot cross a bound.
    const float turn = std::fabs(m_sectorDirection.cross(direction)) * 1.01f;
    return m_sectorDirection.dot(direction) > 0 && turn < engine::degreesToRadians(m_sectorMargin) * 0.6366f;
}

void Mover::rememberSector(const engine::Vec2& direction, float margin)
{
    const bool unit = std::fabs(direction.lengthSquared() - 1) <= kUnitSlack;
    m_sectorDirection = direction;
    m_sectorMargin = unit ? margin : 0;
}

int Mover::findSector(float angle, float& closest) const
{
    // 0 and 360 are one direction but not one angle to the tests below.
    closest = std::min(std::fabs(angle), std::fabs(360 - angle));
    const int threshold = static_cast<int>(m_angleThresold);
    for (size_t i = 0; i < m_allowAngles.size(); ++i) {
        const float low = static_cast<float>(static_cast<int>(m_allowAngles[i]) - threshold);
        const float high = static_cast<float>(m_allowAngles[i]) + threshold;
        const float lowBound = low >= 0 ? low : low + 360;
        closest = std::min({closest, std::fabs(angle - lowBound), std::fabs(angle - high)});
        const bool inside = low >= 0 ? (low < angle && angle < high) : (angle < high || angle > lowBound);
        if (inside)
            return static_cast<int>(i);
    }
    return -1;
}

float Mover::getRandomAngle() const
{
    if (m_allowAngles.empty())
        return 0;
    return static_cast<float>(m_allowAngles[static_cast<size_t>(lrand48()) % m_allowAngles.size()]);
}

void Mover::load(const pugi::xml_node& node)
{
    const pugi::xml_node params = node.child("params");
    appendAngles(m_allowAngles, params.child("allowangles").attribute("value").as_string());
    forgetSector();
    const float thresold = params.child("thresold").attribute("value").as_float(0);
    // Past a full turn every angle matches anyway; the cap keeps the cast defined.
    m_angleThresold = thresold > 0 ? static_cast<unsigned>(std::min(thresold, 360.f)) : 0u;
}

void Mover::onFinish()
{
    if (m_onFinish)
        m_onFinish();
}
