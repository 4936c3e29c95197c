#include "battle/ShootsEffects.h"
#include "units/Palette.h"

#include "engine/actions/ActionAnimate.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/resources/Animation.h"
#include "framework/ImageManager.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "units/Bullet.h"
#include "units/IndicatorNode.h"
#include "units/Mover.h"
#include "units/Unit.h"
#include "units/UnitHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

using engine::IntrusivePtr;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265f;
// Serves both as the distance between rings and as the rough distance between neighbours on one
// ring.
constexpr float kRingStep = 40;
// Heights on the ground are divided by this, so a circle around a unit becomes a flat ellipse.
constexpr float kGroundSlant = 1.5f;
constexpr const char* kArcActions[] = {"ini/units/towers/tesla_shoot0.xml", "ini/units/towers/tesla_shoot1.xml"};
constexpr const char* kFlashAction = "ini/units/towers/tesla_shoot2.xml";

// Holds bare pointers and owns nothing. An entry is taken out by the mark that put it in, either
// in its update or in its destructor.
std::set<const Unit*>& electroMarks()
{
    static std::set<const Unit*> marks;
    return marks;
}

// The patches themselves keep their shooter, so that no other unit takes its
// address while its ice lies; the registry owns nothing and may outlive all.
std::map<const Unit*, std::vector<ShootsEffectsIce*>>& iceRegistry()
{
    static std::map<const Unit*, std::vector<ShootsEffectsIce*>> registry;
    return registry;
}

// Accepts null. The unit must be both on the running stage and alive.
bool onField(const Unit* unit) { return unit && unit->isRunning() && unit->getCurrentHealth() > 0; }

// Each missing frame is told once, not on every hit.
IntrusivePtr<engine::SpriteFrame> frame(const std::string& name)
{
    IntrusivePtr<engine::SpriteFrame> found = ImageManager::shared().spriteFrame(name);
    static std::set<std::string> told;
    if (!found && told.insert(name).second)
        engine::log("shot effects: no frame [%s]", name.c_str());
    return found;
}

// A repeating action file; its one run's duration goes to duration.
IntrusivePtr<engine::FiniteTimeAction> actionFile(const char* path)
{
    IntrusivePtr<engine::Action> action = xmlLoader::load_action_from_file(path);
    // An endless action has no duration, and the lightning needs one to know how long to live, so
    // such a file yields null.
    auto finite = engine::dynamic_pointer_cast<engine::FiniteTimeAction>(action);
    static std::set<std::string> told;
    if (action && !finite && told.insert(path).second)
        engine::log("shot effects: the action in [%s] never ends", path);
    return finite;
}

// The muzzle for the shooter's facing: a "position" point per quarter.
int laserIndex(unsigned angle)
{
    switch (angle) {
    case 135:
        return 1;
    case 225:
        return 2;
    case 315:
        return 3;
    default:
        return 0;
    }
}

// Rings of points around the shooter, as the ground is seen, kept only on earth and sea roads.
std::vector<Vec2> icePoints(const std::vector<TripleRoute>& routes, const Vec2& centre, float radius)
{
    std::vector<Vec2> kept;
    const float u = static_cast<float>(random(0, 1));
    for (float r = kRingStep * u; r < radius; r += kRingStep) {
        const auto count = static_cast<unsigned>(2 * kPi * r / kRingStep);
        if (count <= 1)
            continue;
        const float start = static_cast<float>(random(0, 1)) * static_cast<float>(360 / count);
        std::vector<Vec2> ring;
        computePointsByRadius(ring, r, count, start);
        for (Vec2 point : ring) {
            point.y /= kGroundSlant;
            point += centre;
            if (checkPointOnRoute(routes, point, kIceRouteReach, UnitLayer::earth) ||
                checkPointOnRoute(routes, point, kIceRouteReach, UnitLayer::sea))
                kept.push_back(point);
        }
    }
    return kept;
}

std::vector<IntrusivePtr<engine::Node>> createIce(Unit* shooter)
{
    std::vector<IntrusivePtr<engine::Node>> nodes;
    // A shard's hit lays the ice of the tower that fired it.
    if (auto* bullet = dynamic_cast<Bullet*>(shooter); bullet && bullet->getShooter())
        shooter = bullet->getShooter();
    if (!shooter)
        return nodes;
    const float duration = 2 * shooter->getEffect().velocityTime;
    if (auto it = iceRegistry().find(shooter); it != iceRegistry().end()) {
        for (ShootsEffectsIce* patch : it->second)
            patch->refresh(duration);
        return nodes;
    }
    // The ice lies on the roads of the shooter's board; a unit on no board has none.
    static const std::vector<TripleRoute> kNoRoutes;
    const std::vector<TripleRoute>& routes = shooter->getBoard() ? shooter->getBoard()->getCreepsRoutes() : kNoRoutes;
    for (const Vec2& point : icePoints(routes, shooter->getPosition(), shooter->getRadius())) {
        IntrusivePtr<ShootsEffectsIce> patch = ShootsEffectsIce::create(shooter, duration);
        if (!patch)
            break;
        patch->setPosition(point);
        nodes.push_back(patch);
    }
    return nodes;
}

} // namespace

// --- splash ---

IntrusivePtr<ShootsEffectsBullet> ShootsEffectsBullet::create(const Unit* target)
{
    return engine::create<ShootsEffectsBullet>(target);
}

// Missing frames are skipped and the splash plays with the rest; with none at all it is refused.
bool ShootsEffectsBullet::init(const Unit* target)
{
    if (!target || !engine::Sprite::init())
        return false;
    std::vector<IntrusivePtr<engine::SpriteFrame>> frames;
    for (int i = 1; i <= 11; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "splash::splash1_%04d.png", i);
        if (auto found = frame(name))
            frames.push_back(std::move(found));
    }
    if (frames.empty())
        return false;
    setSpriteFrame(frames.front().get());
    auto animation = engine::make_intrusive<engine::Animation>();
    // Dividing by the frames found keeps the total time fixed: with 10 of 11 present, each shows
    // for a tenth of kSplashDuration.
    animation->init(frames, kSplashDuration / static_cast<float>(frames.size()), 1);
    // Drawn in this order: arguments would leave it to the compiler, and a seeded game must replay alike.
    const float dx = 25 * rand_minus1_1();
    // Up to 8 units up or down against 25 sideways, to match the slanted ground.
    const float dy = 12 * rand_minus1_1() / kGroundSlant;
    setPosition(target->getPosition() + Vec2(dx, dy));
    runAction(engine::Sequence::create({engine::Animate::create(animation), engine::RemoveSelf::create()}));
    return true;
}

// --- laser ---

IntrusivePtr<ShootsEffectLaser> ShootsEffectLaser::create(const Unit* shooter, const Unit* target,
                                                          const Vec2& muzzle)
{
    return engine::create<ShootsEffectLaser>(shooter, target, muzzle);
}

bool ShootsEffectLaser::init(const Unit* shooter, const Unit* target, const Vec2& muzzle)
{
    if (!shooter || !target || !engine::Sprite::init())
        return false;
    m_beam = ImageManager::shared().sprite(kPathSpriteSquare);
    if (!m_beam)
        return false;
    const Vec2 from = shooter->getPosition() + muzzle;
    const Vec2 to = target->getPosition() + Vec2(0, kTargetHeight);
    const Vec2 span = to - from;
    // The effect stands at the muzzle so that it sorts by it; the beam starts there.
    setPosition(from);
    const engine::Size square = m_beam->getContentSize();
    m_beam->setAnchorPoint({0, 0.5f});
    m_beam->setPosition({0, 0});
    // The square is not one pixel: the beam is as long as the span and two pixels thick.
    m_beam->setScale(square.width > 0 ? span.length() / square.width : 0, square.height > 0 ? 2 / square.height : 0);
    m_beam->setRotation(getDirectionByVector(span));
    m_beam->setColor(currentPalette().beam);
    m_beam->setOpacity(0);
    m_beam->runAction(engine::Sequence::create(
        {engine::FadeTo::create(kDuration / 2, 128), engine::FadeTo::create(kDuration / 2, 0)}));
    addChild(m_beam.get());
    runAction(engine::Sequence::create({engine::DelayTime::create(kDuration), engine::RemoveSelf::create()}));
    return true;
}

// --- lightning ---

IntrusivePtr<ShootsEffectsLighting> ShootsEffectsLighting::create(Unit* shooter, Unit* target, const Vec2& offset)
{
    return engine::create<ShootsEffectsLighting>(shooter, target, offset);
}

bool ShootsEffectsLighting::init(Unit* shooter, Unit* target, const Vec2& offset)
{
    // A dead target gets no arc: the flash would ride on a body that is about to go.
    if (!shooter || !onField(target) || !engine::Sprite::init())
        return false;
    const size_t pick = random(0, 1) < 0.5f ? 0 : 1;
    IntrusivePtr<engine::FiniteTimeAction> arc = actionFile(kArcActions[pick]);
    if (!arc)
        return false;
    m_shooter = shooter;
    m_target = target;
    m_offset = offset;
    // One run of the arc sets the lifetime, counted down in update. The endless repeat below only
    // keeps the picture moving until then.
    m_timeLeft = arc->getDuration();
    setAnchorPoint({0, 0.5f});
    setLocalZOrder(kZOrder);
    runAction(engine::RepeatForever::create(arc));
    // The flash is optional: without its file the arc still plays.
    if (IntrusivePtr<engine::FiniteTimeAction> flash = actionFile(kFlashAction)) {
        m_flash = engine::Sprite::create();
        m_flash->setAnchorPoint({0.5f, 0.41f});
        m_flash->setScale(strToFloat(target->getParamCollection().get("lighting_scale", "2")));
        m_flash->runAction(flash);
        // As a child of the target it moves with the target and is drawn behind it. It is
        // therefore not removed along with the arc, and finish and cleanup must take it off.
        target->addChild(m_flash.get(), -1);
    }
    // Sets the arc between the units before it is first drawn, without waiting for an update.
    place();
    scheduleUpdate();
    return true;
}

// Called again at each step because both ends may move. Only the length is stretched: a picture
// 100 wide over a span of 250 gets 2.5 across and keeps its thickness.
void ShootsEffectsLighting::place()
{
    const Vec2 from = m_shooter->getPosition() + m_offset;
    const Vec2 span = m_target->getPosition() - from;
    setPosition(from);
    setRotation(getDirectionByVector(span));
    const float width = getContentSize().width;
    // Until the first frame shows the arc has no width to stretch.
    setScale(width > 0 ? span.length() / width : 0, 1);
}

void ShootsEffectsLighting::finish()
{
    unscheduleUpdate();
    if (m_flash)
        m_flash->removeFromParent();
    m_flash.reset();
    // Nothing of the units is kept once the arc is done.
    removeFromParent();
    engine::releaseAtFrameEnd(m_shooter);
    engine::releaseAtFrameEnd(m_target);
}

void ShootsEffectsLighting::cleanup()
{
    // Taken off the field before its time (the layer going): the flash must not stay on the target.
    // Not on leaving the stage: a pause over the battle takes the layer off and brings it back.
    if (m_flash)
        m_flash->removeFromParent();
    m_flash.reset();
    engine::Sprite::cleanup();
}

void ShootsEffectsLighting::update(float dt)
{
    // finish clears the target, so a late step does nothing.
    if (!m_target)
        return;
    m_timeLeft -= dt;
    // The target must be alive and on stage, but the shooter only has to be on stage; its health
    // doesn't end the arc.
    if (m_timeLeft <= 0 || !onField(m_target.get()) || !m_shooter->isRunning()) {
        finish();
        return;
    }
    place();
}

// --- electro mark ---

IntrusivePtr<ShootsEffectsElectro> ShootsEffectsElectro::create(Unit* target)
{
    return engine::create<ShootsEffectsElectro>(target);
}

bool ShootsEffectsElectro::isMarked(const Unit* target) { return electroMarks().count(target) != 0; }

bool ShootsEffectsElectro::isCharged(const Unit* target)
{
    return onField(target) && target->getEffect().electroResist <= 1.01f && target->getEffect().electroAmount > 0.001f;
}

bool ShootsEffectsElectro::init(Unit* target)
{
    // The order matters: null is ruled out before the later tests read the target. A second hit on
    // a marked target is refused here and the first mark carries on.
    if (!target || isMarked(target) || !isCharged(target) || !engine::Sprite::init())
        return false;
    m_target = target;
    m_offset = target->extra().getPositionElectro();
    m_big = target->extra().getSizeElectro() == "big";
    setScale(target->extra().getScaleElectro());
    setLocalZOrder(kZOrder);
    setPosition(target->getPosition() + m_offset);
    // Registered after all the checks. A refused mark has no m_target, so its destructor can't
    // erase the entry of the mark already riding on that unit.
    electroMarks().insert(target);
    scheduleUpdate();
    return true;
}

ShootsEffectsElectro::~ShootsEffectsElectro()
{
    if (m_target)
        electroMarks().erase(m_target.get());
}

void ShootsEffectsElectro::update(float)
{
    if (!m_target)
        return;
    if (!isCharged(m_target.get())) {
        unscheduleUpdate();
        electroMarks().erase(m_target.get());
        engine::releaseAtFrameEnd(m_target);
        removeFromParent();
        return;
    }
    setPosition(m_target->getPosition() + m_offset);
}

// --- ice ---

IntrusivePtr<ShootsEffectsIce> ShootsEffectsIce::create(Unit* shooter, float duration)
{
    return engine::create<ShootsEffectsIce>(shooter, duration);
}

bool ShootsEffectsIce::init(Unit* shooter, float duration)
{
    if (!shooter || !engine::Sprite::init())
        return false;
    // The draw gives 1 to 3, and a draw of exactly 3, which would make 4, is folded back to 3.
    const int variant = std::clamp(1 + static_cast<int>(random(0, 3)), 1, 3);
    IntrusivePtr<engine::SpriteFrame> picture = frame("effects2::ice" + std::to_string(variant) + ".png");
    if (!picture)
        return false;
    setSpriteFrame(picture.get());
    setLocalZOrder(kZOrder);
    setOpacity(0);
    m_shooter = shooter;
    m_duration = duration;
    // Done after the picture is found, so a refused patch never enters the registry. The reference
    // held in m_shooter keeps this key from being reused by another unit.
    iceRegistry()[shooter].push_back(this);
    scheduleUpdate();
    return true;
}

ShootsEffectsIce::~ShootsEffectsIce() { leaveRegistry(); }

// Can be called more than once: expiry and the destructor both come here, and the second call
// finds no shooter.
void ShootsEffectsIce::leaveRegistry()
{
    if (!m_shooter)
        return;
    auto& registry = iceRegistry();
    if (auto it = registry.find(m_shooter.get()); it != registry.end()) {
        std::erase(it->second, this);
        // An empty entry must not stay: createIce takes any entry as ice already lying, would
        // refresh nothing and lay nothing.
        if (it->second.empty())
            registry.erase(it);
    }
    // Last, since the lookup above needs the pointer as its key.
    m_shooter.reset();
}

// Restarts the lifetime but not m_age, so the patch doesn't fade in again; one already fading out
// returns to full strength at the next update.
void ShootsEffectsIce::refresh(float duration)
{
    m_duration = duration;
    m_elapsed = 0;
}

void ShootsEffectsIce::update(float dt)
{
    m_elapsed += dt;
    m_age += dt;
    if (m_elapsed > m_duration) {
        unscheduleUpdate();
        leaveRegistry();
        removeFromParent();
        return;
    }
    // In after a second (when the shard has landed) over half a second; out over the last second.
    const float in = std::clamp((m_age - 1) / 0.5f, 0.f, 1.f);
    const float out = std::clamp(m_duration - m_elapsed, 0.f, 1.f);
    setOpacity(static_cast<uint8_t>(std::min(in, out) * kOpacity));
}

// Hands out a copy, so the list stays valid while patches leave the registry; the pointers in it
// own nothing.
std::vector<ShootsEffectsIce*> ShootsEffectsIce::patchesOf(const Unit* shooter)
{
    auto it = iceRegistry().find(shooter);
    return it == iceRegistry().end() ? std::vector<ShootsEffectsIce*>() : it->second;
}

// --- the whole ---

void computePointsByRadius(std::vector<Vec2>& out, float radius, unsigned count, float startAngle)
{
    for (unsigned i = 0; i < count; ++i) {
        const float a = (startAngle + static_cast<float>(i) * 360.f / static_cast<float>(count)) * kPi / 180.f;
        out.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
}

void ShootsEffectsClear()
{
    // Patches still on some field run out on their own, answering to no shooter.
    auto registry = std::move(iceRegistry());
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly. The
    // loop then works on the local copy, which stays intact if releasing a shooter touches the
    // registry.
    iceRegistry().clear();
    for (auto& [shooter, patches] : registry)
        for (ShootsEffectsIce* patch : patches)
            patch->m_shooter.reset();
}

// An empty description or an unknown type gives an empty list. The nodes have no place on the
// field until the caller adds them.
std::vector<IntrusivePtr<engine::Node>> ShootsEffectsCreate(Unit* shooter, Unit* target,
                                                            std::string_view description)
{
    std::vector<IntrusivePtr<engine::Node>> nodes;
    if (description.empty())
        return nodes;
    const ParamCollection params(description);
    const std::string type = params.get("type");
    if (type == "bullet") {
        if (auto splash = ShootsEffectsBullet::create(target))
            nodes.push_back(splash);
    } else if (type == "laser") {
        if (!shooter)
            return nodes;
        // The facing picks one of "position0" to "position3" as the muzzle. It is read before the
        // laser's own null check, hence the test above.
        const int index = laserIndex(shooter->getMover().getCurrentAngle());
        const Vec2 muzzle = strToPoint(params.get("position" + std::to_string(index)));
        if (auto laser = ShootsEffectLaser::create(shooter, target, muzzle))
            nodes.push_back(laser);
    } else if (type == "lighting") {
        if (auto arc = ShootsEffectsLighting::create(shooter, target, strToPoint(params.get("offset"))))
            nodes.push_back(arc);
        // Independent of the arc: a charged target without a mark gets one even if the arc was
        // refused.
        if (auto mark = ShootsEffectsElectro::create(target))
            nodes.push_back(mark);
    } else if (type == "ice") {
        nodes = createIce(shooter);
    }
    return nodes;
}
