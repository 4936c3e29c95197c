// A short-lived unit fired at one target: it flies from the shooter's muzzle
// along a line or a parabola (in its "readyfire" state), and when the flight
// ends (entering "death") it hits with the shooter's figures as they are at
// that moment, or misses. Kills go to the shooter. It may stay stuck in the
// target's picture until its death state ends.
#pragma once
#include "units/Unit.h"

class Bullet : public Unit {
public:
    enum Trajectory { line = 0, parabolic = 1 };

    static engine::IntrusivePtr<Bullet> create(std::string_view path, Unit* shooter,
                                               const engine::IntrusivePtr<Unit>& target, float rotation,
                                               const engine::Vec2& start);
    Bullet();

    bool init(std::string_view path, Unit* shooter, const engine::IntrusivePtr<Unit>& target, float rotation,
              const engine::Vec2& start);

    void update(float dt) override;
    void clear() override;
    void incFrag() override;
    using Unit::setProperty;
    bool setProperty(std::string_view name, std::string_view value) override;
    void on_die() override;
    void on_die_finish() override;
    void readyfire_update(float dt) override;

    engine::Vec2 computePosition(float dt);
    engine::Vec2 computePositionLine(float dt);
    engine::Vec2 computePositionParabolic(float dt);
    engine::Vec2 updateTargetPoint();
    void prepare();
    // Only the rotation, towards or along the path through the next position.
    void turn(const engine::Vec2& next);

    [[nodiscard]] Unit* getShooter() const { return m_shooter.get(); }
    [[nodiscard]] Unit* getTarget() const { return m_target.get(); }
    [[nodiscard]] int getTrajectory() const { return m_trajectory; }
    [[nodiscard]] const engine::Vec2& getTargetPoint() const { return m_targetPoint; }
    [[nodiscard]] const engine::Vec2& getAimOffset() const { return m_aimOffset; }
    [[nodiscard]] float getParabolicHeight() const { return m_parabolicHeight; }
    [[nodiscard]] float getParabolicDuration() const { return m_parabolicDuration; }
    [[nodiscard]] bool getSteering() const { return m_steering; }
    [[nodiscard]] bool getStuck() const { return m_stuck; }
    // Whether the flight has ended; an ended bullet only waits to leave the field.
    [[nodiscard]] bool isFinished() const { return m_finished; }

private:
    void endFlight();
    void leaveField();
    [[nodiscard]] bool partiesPresent() const;
    // Lets go of the shooter and the target, by the frame's-end rule.
    void dropParties();
    [[nodiscard]] engine::Vec2 bodyPartOffset() const;
    void stickTo(Unit& target);
    // Bullets in the sky are drawn above everything there, whatever their height.
    [[nodiscard]] int flightZOrder(float y) const;

    std::string m_bodyPart;
    int m_trajectory = line;
    engine::IntrusivePtr<Unit> m_shooter;
    engine::IntrusivePtr<Unit> m_target;
    engine::Vec2 m_startPosition;
    engine::Vec2 m_aimOffset;
    engine::Vec2 m_targetPoint;
    bool m_steering = false;
    bool m_stuck = false;
    float m_parabolicHeight = 0;
    float m_elapsed = 0;
    float m_parabolicDuration;
    bool m_finished = false;
    bool m_leftField = false;
};
