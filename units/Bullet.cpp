/*
 * Carries a shot from its start point to its target and settles the hit. While the bullet is in
 * the ready-fire state, each frame computes the next position on a line or a parabola, then turns
 * and moves the bullet. Arrival calls endFlight(), which asks the state machine to die; on_die()
 * then measures the distance and deals the damage. All ways off the field meet in leaveField(),
 * which acts once. The shooter and the target are held from init() until dropParties().
 */
#include "units/Bullet.h"

#include "engine/base/Log.h"
#include "framework/base/ValueFormats.h"
#include "units/UnitBoard.h"
#include "units/UnitHelpers.h"

#include <set>
#include <string>

using engine::IntrusivePtr;
using engine::Vec2;

IntrusivePtr<Bullet> Bullet::create(std::string_view path, Unit* shooter, const IntrusivePtr<Unit>& target,
                                    float rotation, const Vec2& start)
{
    auto bullet = engine::make_intrusive<Bullet>();
    if (!bullet->init(path, shooter, target, rotation, start))
        return nullptr;
    return bullet;
}

// Gives 0.6 to 1.4 seconds, so parabolic shots from one shooter don't land in step; a
// "parabolicduration" property replaces it.
Bullet::Bullet() : m_parabolicDuration(1.f + 0.4f * rand_minus1_1()) {}

bool Bullet::init(std::string_view path, Unit* shooter, const IntrusivePtr<Unit>& target, float rotation,
                  const Vec2& start)
{
    if (!Unit::init({}, path))
        return false;
    m_shooter = shooter;
    m_target = target;
    if (shooter) {
        setBoard(shooter->getBoard());
        setDamageBySector(shooter->getDamageBySector());
        setDamageBySectorAngle(shooter->getDamageBySectorAngle());
        setAllowTargets(shooter->getAllowTargets());
    }
    setType(UnitType::bullet);

    // The aim is the body part's offset plus a random shift of up to half the spread each way: a
    // spread of 20 by 10 moves it by at most 10 across and 5 up or down.
    m_aimOffset = bodyPartOffset();
    if (m_target) {
        const std::string spread = m_target->getParamCollection().get("random_bullet");
        if (!spread.empty()) {
            const Vec2 size = strToPoint(spread);
            m_aimOffset.x += rand_minus1_1() * size.x * 0.5f;
            m_aimOffset.y += rand_minus1_1() * size.y * 0.5f;
        }
    }
    m_startPosition = start;
    updateTargetPoint();
    prepare();

    setPosition(start);
    setRotation(rotation);
    setLocalZOrder(flightZOrder(start.y));
    return true;
}

int Bullet::flightZOrder(float y) const
{
    if (getUnitLayer() == UnitLayer::sky)
        return 9000 + getAdditionalZ();
    // A lower y gives a higher order: y 100 gives -100, which is drawn over y 300 at -300.
    return static_cast<int>(-y + static_cast<float>(getAdditionalZ()));
}

Vec2 Bullet::bodyPartOffset() const
{
    if (!m_target)
        return {};
    return strToPoint(m_target->getParamCollection().get(m_bodyPart));
}

bool Bullet::setProperty(std::string_view name, std::string_view rawValue)
{
    const std::string value = xmlLoader::macros::parse(rawValue);
    if (name == "trajectory") {
        if (value == "line")
            m_trajectory = line;
        else if (value == "parabolic")
            m_trajectory = parabolic;
    } else if (name == "parabolicheight") {
        m_parabolicHeight = strToFloat(value);
    } else if (name == "parabolicduration") {
        m_parabolicDuration = strToFloat(value);
    } else if (name == "steering") {
        m_steering = strToBool(value);
    } else if (name == "bodypart") {
        m_bodyPart = value;
    } else if (name == "stuck") {
        m_stuck = strToBool(value);
    } else {
        // The base class gets the raw text, not the value already run through the macros.
        return Unit::setProperty(name, rawValue);
    }
    return true;
}

Vec2 Bullet::updateTargetPoint()
{
    // A zero point means not aimed yet. Without steering the point is therefore taken once and
    // kept; with steering it follows the target. Once the target is gone, the last point stays.
    if (m_target && (m_targetPoint == Vec2() || m_steering))
        m_targetPoint = m_target->getPosition() + m_aimOffset;
    return m_targetPoint;
}

void Bullet::prepare()
{
    if (m_trajectory != parabolic)
        return;
    if (m_parabolicHeight == 0)
        m_parabolicHeight = 200;
    m_elapsed = 0;
}

void Bullet::update(float dt)
{
    Unit::update(dt);
    // A death state with no way out would keep the bullet on the field for ever.
    if (!m_leftField && currentStateId() == state_death && getTimer() <= 0 &&
        FiniteState::Machine::state(state_death).process(event(event_stop)) == -1)
        leaveField();
}

void Bullet::readyfire_update(float dt)
{
    if (m_finished)
        return;
    const Vec2 next = computePosition(dt);
    // Computing the position may have ended the flight and hung the bullet on the target, in that
    // node's coordinates. Setting the flight position after that would misplace it.
    if (m_finished || currentStateId() != state_readyfire)
        return;
    turn(next);
    setPosition(next);
    setLocalZOrder(flightZOrder(next.y));
}

Vec2 Bullet::computePosition(float dt)
{
    updateTargetPoint();
    return m_trajectory == parabolic ? computePositionParabolic(dt) : computePositionLine(dt);
}

Vec2 Bullet::computePositionLine(float dt)
{
    const Vec2 position = getPosition();
    if (checkRadius(position, m_targetPoint, getRadius())) {
        endFlight();
        return position;
    }
    const float velocity = getMover().getVelocity();
    // Written as a negation so that a NaN speed also ends the flight.
    if (!(velocity > 0)) {
        // It would hang in the air for the rest of the level. Told once per file: every shot makes one.
        static std::set<std::string> told;
        if (told.insert(sourcePath()).second)
            engine::log("Bullet: [%s] has no speed; its flights end where they start", sourcePath().c_str());
        endFlight();
        return position;
    }
    const Vec2 delta = m_targetPoint - position;
    const float distance = delta.length();
    // Capped so the bullet can't overshoot: at speed 300 a frame of 0.1 would cover 30, but with
    // 12 left it moves 12.
    const float step = std::min(dt * velocity, distance);
    return distance > 0 ? position + delta * (step / distance) : position;
}

Vec2 Bullet::computePositionParabolic(float dt)
{
    m_elapsed += dt;
    const float t = m_parabolicDuration > 0 ? std::min(m_elapsed / m_parabolicDuration, 1.f) : 1.f;
    Vec2 position = m_startPosition + (m_targetPoint - m_startPosition) * t;
    // Runs from -1 to 1, so the added height is zero at both ends and full halfway. At t = 0.25 it
    // is -0.5, which adds 0.75 of the height: 150 of 200.
    const float arc = 2 * t - 1;
    position.y += (1 - arc * arc) * m_parabolicHeight;
    if (t >= 1) {
        // The end point must be set before endFlight(), because on_die() measures the hit from the
        // bullet's current position.
        setPosition(position);
        setLocalZOrder(flightZOrder(position.y));
        endFlight();
    }
    return position;
}

void Bullet::turn(const Vec2& next)
{
    Vec2 direction;
    if (m_trajectory == parabolic)
        direction = next - getPosition();
    else if (m_target)
        direction = m_target->getPosition() - next;
    // With no direction, as when the bullet doesn't move, the old rotation is kept.
    if (direction.lengthSquared() > 0)
        setRotation(getDirectionByVector(direction));
}

void Bullet::endFlight()
{
    m_finished = true;
    die();
    // A file that gives no way into death still ends the flight: hit or miss, then leave.
    if (currentStateId() != state_death) {
        on_die();
        leaveField();
    }
}

void Bullet::dropParties()
{
    engine::releaseAtFrameEnd(m_shooter);
    engine::releaseAtFrameEnd(m_target);
}

bool Bullet::partiesPresent() const
{
    if (!m_shooter || !m_target)
        return false;
    const UnitBoard* board = getBoard();
    // Without a board, holding both units is enough; with one, both must still be on it.
    return !board || (board->isOnBoard(m_shooter.get()) && board->isOnBoard(m_target.get()));
}

void Bullet::on_die()
{
    if (!partiesPresent()) {
        dropParties();
        return;
    }
    // A local reference keeps the target valid for stickTo(), even if the calls between lead to
    // the members being dropped.
    IntrusivePtr<Unit> target = m_target;
    // Measured from the body part without the random shift, so a widely scattered shot can miss.
    const Vec2 aim = target->getPosition() + bodyPartOffset();
    const float distance = getPosition().distance(aim);
    getEffect().copyFrom(m_shooter->getEffect());
    // The same at-most rule as the end of a line flight: a bullet that stopped
    // exactly at its radius from a target that stood still has hit it.
    if (distance <= getRadius() || getDamageBySector()) {
        // Damage and the base class's death handling run under the shooter's type, no longer as a
        // bullet.
        setType(m_shooter->getType());
        applyDamageToTarget(target);
        Unit::on_die();
        if (m_stuck)
            stickTo(*target);
        dropParties();
    }
}

void Bullet::stickTo(Unit& target)
{
    engine::Node* parent = target.getChildByName("bullet_node");
    if (!parent)
        parent = &target;
    // Taken before the bullet leaves its parent, whose coordinates the position is in.
    const Vec2 world = getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
    if (getParent())
        removeFromParentAndCleanup(false);
    parent->addChild(this, -10);
    setPosition(parent->convertToNodeSpace(world));
}

void Bullet::on_die_finish()
{
    if (isCleared() || m_leftField)
        return;
    runEvent("on_die_finish");
    leaveField();
}

void Bullet::leaveField()
{
    if (m_leftField)
        return;
    // Set before the calls below, so a call that leads back here does nothing.
    m_leftField = true;
    stopLoopedSounds();
    dropParties();
    if (UnitBoard* board = getBoard())
        board->death(this);
    else
        removeFromParent();
}

void Bullet::clear()
{
    dropParties();
    Unit::clear();
}

void Bullet::incFrag()
{
    if (m_shooter)
        m_shooter->incFrag();
}
