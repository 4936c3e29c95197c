// Walks a unit along route points at its velocity, keeps its facing angle
// snapped to the angles its pictures allow, fires the triggers of route
// points it comes near, and reports each position and the end of the route.
// Screen angles: 0 right, growing clockwise (90 down, 270 up).
#pragma once
#include "engine/base/Math.h"
#include "units/RoutePoint.h"

#include <functional>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

// Degrees from a to b, clockwise on screen.
[[nodiscard]] float getAngle(const engine::Vec2& a, const engine::Vec2& b);
[[nodiscard]] float getDirectionByVector(const engine::Vec2& v);
[[nodiscard]] engine::Vec2 getVectorByDirection(float degrees);

class Mover {
public:
    using OnChangePosition = std::function<void(const engine::Vec2& position, const engine::Vec2& direction)>;
    using OnFinish = std::function<void()>;
    using TrigerNotifier = std::function<void(const std::string& message)>;

    Mover() = default;
    virtual ~Mover() = default;

    virtual float getVelocity() const { return m_velocity; }
    virtual void setVelocity(float velocity) { m_velocity = velocity; }
    virtual float getDefaultVelocity() const { return m_defaultVelocity; }
    virtual void setDefaultVelocity(float velocity) { m_defaultVelocity = velocity; }
    virtual const std::vector<unsigned>& getAllowAngles() const { return m_allowAngles; }
    virtual void setAllowAngles(const std::vector<unsigned>& angles)
    {
        m_allowAngles = angles;
        forgetSector();
    }
    virtual unsigned getAngleThresold() const { return m_angleThresold; }
    virtual void setAngleThresold(unsigned degrees)
    {
        m_angleThresold = degrees;
        forgetSector();
    }
    virtual unsigned getCurrentAngle() const { return m_currentAngle; }
    virtual void setCurrentAngle(unsigned degrees) { m_currentAngle = degrees; }
    virtual const OnChangePosition& getOnChangePosition() const { return m_onChangePosition; }
    virtual void setOnChangePosition(OnChangePosition callback) { m_onChangePosition = std::move(callback); }
    virtual const OnFinish& getOnFinish() const { return m_onFinish; }
    virtual void setOnFinish(OnFinish callback) { m_onFinish = std::move(callback); }
    virtual const TrigerNotifier& getTrigerNotifier() const { return m_trigerNotifier; }
    virtual void setTrigerNotifier(TrigerNotifier callback) { m_trigerNotifier = std::move(callback); }

    // Copies and jitters the points (up to 2 points per axis, so units on one
    // lane do not walk in one line) and jumps to the first; an empty route
    // finishes at once.
    void setRoute(const std::vector<RoutePoint>& points);
    // followed: where dynamic points lead this frame (the board's route unit), or none.
    void update(float dt, const engine::Vec2* followed = nullptr);
    void setLocation(const engine::Vec2& point);
    // Snaps the facing to the first allowed angle whose sector holds the
    // direction; with none matching the facing stays.
    void setDirection(const engine::Vec2& direction);
    [[nodiscard]] float getRandomAngle() const;
    // The points still to visit, the next first.
    [[nodiscard]] std::vector<RoutePoint>& getRoute() { return m_route; }
    [[nodiscard]] const std::vector<RoutePoint>& getRoute() const { return m_route; }
    [[nodiscard]] const engine::Vec2& getPosition() const { return m_position; }
    [[nodiscard]] const engine::Vec2& getDirection() const { return m_direction; }
    // The "mover" entity of a unit file; allowed angles add to those there are.
    void load(const pugi::xml_node& node);
    void onFinish();

private:
    void checkTriger(RoutePoint& point, float distance);
    void place(const engine::Vec2& point, const engine::Vec2& direction);
    // Index of the first allowed angle whose sector holds angle, or -1, and
    // the distance in degrees from angle to the nearest bound it looked at.
    int findSector(float angle, float& closest) const;
    bool sameSectorAsBefore(const engine::Vec2& direction) const;
    void rememberSector(const engine::Vec2& direction, float margin);
    void forgetSector() { m_sectorMargin = 0; }

    std::vector<RoutePoint> m_route;
    engine::Vec2 m_position;
    engine::Vec2 m_direction{1, 0};
    float m_velocity = 0;
    float m_defaultVelocity = 0;
    std::vector<unsigned> m_allowAngles;
    unsigned m_angleThresold = 0;
    unsigned m_currentAngle = 0;
    OnChangePosition m_onChangePosition;
    OnFinish m_onFinish;
    TrigerNotifier m_trigerNotifier;
    // Changes with every setRoute, so a callback that starts a new route is noticed.
    unsigned m_routeGeneration = 0;
    // The last sector decision, reused while the direction turns less than
    // the margin (degrees) that separated it from every bound it looked at.
    engine::Vec2 m_sectorDirection;
    float m_sectorMargin = 0;
    int m_sector = -1;
};
