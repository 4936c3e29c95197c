// What a hit looks like: a splash at the target, a laser beam, a lightning
// arc with a flash on the target and the electro mark it leaves, or ice on
// the roads around a frost tower. The acting unit's effect text names the
// kind in its "type" parameter. Every effect is a sprite that removes itself
// when it is done; none of them changes the battle.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/nodes/Sprite.h"

#include <string_view>
#include <vector>

class Unit;

// The splash frames play once over this long, then the splash goes.
inline constexpr float kSplashDuration = 0.5f;
// Ice lies only this near the main lane of an earth or sea road.
inline constexpr float kIceRouteReach = 35;

class ShootsEffectsBullet : public engine::Sprite {
public:
    static engine::IntrusivePtr<ShootsEffectsBullet> create(const Unit* target);
    using engine::Sprite::init;
    bool init(const Unit* target);
};

class ShootsEffectLaser : public engine::Sprite {
public:
    static constexpr float kDuration = 0.2f;
    // The beam ends this far above the target's foot.
    static constexpr float kTargetHeight = 20;

    static engine::IntrusivePtr<ShootsEffectLaser> create(const Unit* shooter, const Unit* target,
                                                         const engine::Vec2& muzzle);
    using engine::Sprite::init;
    bool init(const Unit* shooter, const Unit* target, const engine::Vec2& muzzle);
    [[nodiscard]] engine::Sprite* getBeam() const { return m_beam.get(); }

private:
    engine::IntrusivePtr<engine::Sprite> m_beam;
};

class ShootsEffectsLighting : public engine::Sprite {
public:
    static constexpr int kZOrder = 9999;

    // None when the target is already gone or dead, or the arc has no frames.
    static engine::IntrusivePtr<ShootsEffectsLighting> create(Unit* shooter, Unit* target,
                                                              const engine::Vec2& offset);
    using engine::Sprite::init;
    bool init(Unit* shooter, Unit* target, const engine::Vec2& offset);
    void update(float dt) override;
    void cleanup() override;

    [[nodiscard]] Unit* getTarget() const { return m_target.get(); }
    [[nodiscard]] engine::Sprite* getFlash() const { return m_flash.get(); }
    [[nodiscard]] float getTimeLeft() const { return m_timeLeft; }

private:
    void place();
    void finish();

    engine::IntrusivePtr<Unit> m_shooter;
    engine::IntrusivePtr<Unit> m_target;
    engine::IntrusivePtr<engine::Sprite> m_flash;
    float m_timeLeft = 0;
    engine::Vec2 m_offset;
};

class ShootsEffectsElectro : public engine::Sprite {
public:
    static constexpr int kZOrder = 9999;

    // None when the target carries a mark already or shows no electro charge.
    static engine::IntrusivePtr<ShootsEffectsElectro> create(Unit* target);
    ~ShootsEffectsElectro() override;
    using engine::Sprite::init;
    bool init(Unit* target);
    void update(float dt) override;

    [[nodiscard]] static bool isMarked(const Unit* target);
    [[nodiscard]] bool isBig() const { return m_big; }

private:
    [[nodiscard]] static bool isCharged(const Unit* target);

    engine::IntrusivePtr<Unit> m_target;
    engine::Vec2 m_offset;
    bool m_big = false;
};

// Forgets every shooter's ice; the game layer calls it when it goes.
void ShootsEffectsClear();

class ShootsEffectsIce : public engine::Sprite {
public:
    static constexpr int kZOrder = -9999;
    static constexpr uint8_t kOpacity = 200;

    static engine::IntrusivePtr<ShootsEffectsIce> create(Unit* shooter, float duration);
    ~ShootsEffectsIce() override;
    using engine::Sprite::init;
    bool init(Unit* shooter, float duration);
    void update(float dt) override;
    // Another shot of the same tower: the patch lives its full time again.
    void refresh(float duration);

    [[nodiscard]] float getDuration() const { return m_duration; }
    [[nodiscard]] float getElapsed() const { return m_elapsed; }
    // The patches of a shooter, in the order they were made.
    [[nodiscard]] static std::vector<ShootsEffectsIce*> patchesOf(const Unit* shooter);

private:
    friend void ShootsEffectsClear();
    void leaveRegistry();

    engine::IntrusivePtr<Unit> m_shooter;
    float m_duration = 0;
    float m_elapsed = 0;
    // Since the patch was made: it fades in once, however often it is refreshed.
    float m_age = 0;
};

// The nodes of the effect that description names between the two units;
// the caller puts them on the field.
[[nodiscard]] std::vector<engine::IntrusivePtr<engine::Node>> ShootsEffectsCreate(Unit* shooter, Unit* target,
                                                                                std::string_view description);
// count points on a circle of that radius, evenly spaced from startAngle (degrees).
void computePointsByRadius(std::vector<engine::Vec2>& out, float radius, unsigned count, float startAngle);
