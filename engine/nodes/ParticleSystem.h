// Particle emitters loaded from particle property lists (the dict that particle
// editors export) or configured in code. The simulation steps with the
// scheduler and draws from the game's random source, so a fixed seed gives a
// fixed run; ParticleSystemQuad draws one textured quad per live particle.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/render/RenderTypes.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PlistValue;

class ParticleSystem : public Node {
public:
    enum class Mode { Gravity = 0, Radius = 1 };
    // Free: particles stay where they were emitted in the world; Relative: they
    // follow the parent but not the emitter; Grouped: they move with the emitter.
    enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };

    static constexpr float kDurationInfinity = -1;
    // As a finish size or minimum radius: the same as at the start.
    static constexpr float kStartSizeEqualToEndSize = -1;
    static constexpr float kStartRadiusEqualToEndRadius = -1;
    // Larger pools are refused: a forged file must not allocate without bound.
    static constexpr int kMaxParticles = 10000;

    struct Particle {
        Vec2 pos;      // offset from startPos
        Vec2 startPos; // emitter position at emission (world for Free, parent space for Relative)
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    bool init() override { return initWithTotalParticles(150); }
    bool initWithTotalParticles(int count);
    // A particle file found along the search paths. A missing or broken file is
    // logged and leaves an empty (inactive) system, never a failure to create.
    bool initWithFile(std::string_view path);
    // source names the dictionary in log lines; directory is where its texture is looked for first.
    bool initWithDictionary(const PlistValue& dict, std::string_view source, std::string_view directory = {});

    void update(float dt) override;
    void onEnter() override;

    // Starts emitting from scratch (clears live particles and the elapsed time).
    void resetSystem();
    // Stops emitting; live particles run out their lives.
    void stopSystem();
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool isFull() const { return m_count == m_total; }
    [[nodiscard]] int getParticleCount() const { return m_count; }
    [[nodiscard]] const Particle& getParticle(int index) const { return m_particles[static_cast<size_t>(index)]; }
    [[nodiscard]] float getElapsed() const { return m_elapsed; }
    // Emits up to count particles now (bounded by the free slots); returns how many.
    int addParticles(int count);

    void setTotalParticles(int count);
    [[nodiscard]] int getTotalParticles() const { return m_total; }
    void setDuration(float seconds) { m_duration = seconds; }
    [[nodiscard]] float getDuration() const { return m_duration; }
    void setEmissionRate(float perSecond) { m_emissionRate = perSecond; }
    [[nodiscard]] float getEmissionRate() const { return m_emissionRate; }
    // Removes the system from its parent once it has stopped and the last particle died.
    void setAutoRemoveOnFinish(bool remove) { m_autoRemoveOnFinish = remove; }
    [[nodiscard]] bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    void setPositionType(PositionType type) { m_positionType = type; }
    [[nodiscard]] PositionType getPositionType() const { return m_positionType; }
    void setEmitterMode(Mode mode) { m_mode = mode; }
    [[nodiscard]] Mode getEmitterMode() const { return m_mode; }

    void setTexture(IntrusivePtr<Texture2D> texture);
    [[nodiscard]] Texture2D* getTexture() const { return m_texture.get(); }
    void setBlendFunc(BlendFunc blend) { m_blend = blend; }
    [[nodiscard]] BlendFunc getBlendFunc() const { return m_blend; }

    // Emission shape and particle properties, each value with its random variance (±).
    void setSourcePosition(Vec2 pos) { m_sourcePosition = pos; }
    [[nodiscard]] Vec2 getSourcePosition() const { return m_sourcePosition; }
    void setPosVar(Vec2 var) { m_posVar = var; }
    [[nodiscard]] Vec2 getPosVar() const { return m_posVar; }
    void setLife(float life) { m_life = life; }
    [[nodiscard]] float getLife() const { return m_life; }
    void setLifeVar(float var) { m_lifeVar = var; }
    void setAngle(float degrees) { m_angle = degrees; }
    [[nodiscard]] float getAngle() const { return m_angle; }
    void setAngleVar(float var) { m_angleVar = var; }
    void setStartSize(float size) { m_startSize = size; }
    [[nodiscard]] float getStartSize() const { return m_startSize; }
    void setStartSizeVar(float var) { m_startSizeVar = var; }
    void setEndSize(float size) { m_endSize = size; }
    [[nodiscard]] float getEndSize() const { return m_endSize; }
    void setEndSizeVar(float var) { m_endSizeVar = var; }
    void setStartColor(Color4F c) { m_startColor = c; }
    [[nodiscard]] Color4F getStartColor() const { return m_startColor; }
    void setStartColorVar(Color4F c) { m_startColorVar = c; }
    void setEndColor(Color4F c) { m_endColor = c; }
    [[nodiscard]] Color4F getEndColor() const { return m_endColor; }
    void setEndColorVar(Color4F c) { m_endColorVar = c; }
    void setStartSpin(float degrees) { m_startSpin = degrees; }
    void setStartSpinVar(float var) { m_startSpinVar = var; }
    void setEndSpin(float degrees) { m_endSpin = degrees; }
    void setEndSpinVar(float var) { m_endSpinVar = var; }
    // Gravity mode.
    void setGravity(Vec2 g) { m_gravity = g; }
    [[nodiscard]] Vec2 getGravity() const { return m_gravity; }
    void setSpeed(float speed) { m_speed = speed; }
    [[nodiscard]] float getSpeed() const { return m_speed; }
    void setSpeedVar(float var) { m_speedVar = var; }
    void setRadialAccel(float a) { m_radialAccel = a; }
    void setRadialAccelVar(float var) { m_radialAccelVar = var; }
    void setTangentialAccel(float a) { m_tangentialAccel = a; }
    void setTangentialAccelVar(float var) { m_tangentialAccelVar = var; }
    // Radius mode.
    void setStartRadius(float r) { m_startRadius = r; }
    void setStartRadiusVar(float var) { m_startRadiusVar = var; }
    void setEndRadius(float r) { m_endRadius = r; }
    void setEndRadiusVar(float var) { m_endRadiusVar = var; }
    void setRotatePerSecond(float degrees) { m_rotatePerSecond = degrees; }
    void setRotatePerSecondVar(float var) { m_rotatePerSecondVar = var; }

    // The file the system was loaded from (empty when configured in code).
    [[nodiscard]] const std::string& getResourceFile() const { return m_resourceFile; }

protected:
    void initParticle(Particle& p);
    // Where a particle is drawn, in world space.
    [[nodiscard]] Vec2 particleWorldPosition(const Particle& p, const AffineTransform& nodeToWorld) const;
    [[nodiscard]] Vec2 emitterReference() const;
    void loadTexture(const PlistValue& dict, std::string_view source, std::string_view directory);

    std::vector<Particle> m_particles;
    int m_count = 0;
    int m_total = 0;
    IntrusivePtr<Texture2D> m_texture;
    BlendFunc m_blend = BlendFunc::alphaNonPremultiplied();

private:
    std::string m_resourceFile;
    bool m_active = true;
    bool m_autoRemoveOnFinish = false;
    float m_duration = kDurationInfinity;
    float m_elapsed = 0;
    float m_emitCounter = 0;
    float m_emissionRate = 0;
    Mode m_mode = Mode::Gravity;
    PositionType m_positionType = PositionType::Free;

    Vec2 m_sourcePosition, m_posVar;
    float m_life = 1, m_lifeVar = 0;
    float m_angle = 90, m_angleVar = 0;
    float m_startSize = 16, m_startSizeVar = 0, m_endSize = kStartSizeEqualToEndSize, m_endSizeVar = 0;
    Color4F m_startColor{1, 1, 1, 1}, m_startColorVar{0, 0, 0, 0};
    Color4F m_endColor{1, 1, 1, 1}, m_endColorVar{0, 0, 0, 0};
    float m_startSpin = 0, m_startSpinVar = 0, m_endSpin = 0, m_endSpinVar = 0;

    Vec2 m_gravity;
    float m_speed = 0, m_speedVar = 0;
    float m_radialAccel = 0, m_radialAccelVar = 0, m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    float m_startRadius = 0, m_startRadiusVar = 0, m_endRadius = kStartRadiusEqualToEndRadius, m_endRadiusVar = 0;
    float m_rotatePerSecond = 0, m_rotatePerSecondVar = 0;
};

class ParticleSystemQuad : public ParticleSystem {
public:
    static IntrusivePtr<ParticleSystemQuad> create();
    static IntrusivePtr<ParticleSystemQuad> create(std::string_view file);
    static IntrusivePtr<ParticleSystemQuad> createWithTotalParticles(int count);

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

private:
    std::vector<Quad> m_quads;
};

} // namespace engine
