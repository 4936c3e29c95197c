// The one model behind every actor of a battle: towers, creeps, the hero,
// desants and bullets. A unit is an engine node placed on the field, a node
// extension filled from its unit file, and a state machine whose states
// drive what it does. The board chooses its targets every frame
// (capture_targets); the unit shoots them when its machine says so, directly
// or through bullets, and talks back to the battle only through the UnitBoard
// it was handed.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/scene/Node.h"
#include "framework/NodeExt.h"
#include "framework/base/Observer.h"
#include "units/IndicatorNode.h"
#include "units/MachineUnit.h"
#include "units/Mover.h"
#include "units/UnitBoard.h"
#include "units/UnitSkill.h"
#include "units/UnitTypes.h"
#include "units/kxEffect.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class Unit : public engine::Node, public NodeExt, public MachineUnit {
public:
    // Anchor points of the status marks drawn on the unit.
    struct Extra {
        engine::Vec2 positionElectro;
        std::string sizeElectro;
        float scaleElectro = 0;
        engine::Vec2 positionFire;
        float scaleFire = 0;
        engine::Vec2 positionFreezing;
        float scaleFreezing = 0;

        [[nodiscard]] const engine::Vec2& getPositionElectro() const { return positionElectro; }
        [[nodiscard]] const std::string& getSizeElectro() const { return sizeElectro; }
        [[nodiscard]] float getScaleElectro() const { return scaleElectro; }
        [[nodiscard]] const engine::Vec2& getPositionFire() const { return positionFire; }
        [[nodiscard]] float getScaleFire() const { return scaleFire; }
        [[nodiscard]] const engine::Vec2& getPositionFreezing() const { return positionFreezing; }
        [[nodiscard]] float getScaleFreezing() const { return scaleFreezing; }
    };

    // Where a bullet leaves the unit for one facing angle.
    struct BulletParams {
        float angle = 0;
        float rotation = 0;
        engine::Vec2 offset;
    };

    using HealthObserver = Observer<void(float current, float maximum)>;
    using Targets = std::vector<engine::IntrusivePtr<Unit>>;

    // None when the unit cannot be built (a missing or broken file, no upgrade data).
    // board: the board it is built for, or none.
    static engine::IntrusivePtr<Unit> create(std::string_view directory, std::string_view file, Unit* pair = nullptr,
                                             UnitBoard* board = nullptr);

    Unit();
    ~Unit() override;

    bool init(std::string_view directory, std::string_view file);
    // Continues where pair (the tower being replaced) left off; pair may be null.
    bool init(std::string_view directory, std::string_view file, Unit* pair);

    // The figures of the upgrade data for the unit's name and current level.
    bool loadData();

    // The board the unit lives on, or none; the board hands itself over and takes itself back.
    [[nodiscard]] UnitBoard* getBoard() const { return m_board; }
    void setBoard(UnitBoard* board) { m_board = board; }

    // --- node extension protocol ---
    using NodeExt::load;
    void load(const pugi::xml_node& element) override;
    using NodeExt::setProperty;
    bool setProperty(std::string_view name, std::string_view value) override;
    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;
    kxCallback get_callback_by_description(std::string_view description) override;

    void update(float dt) override;
    // Back to a bare unit for a board that is clearing itself: no targets,
    // attacker, skills or indicator, machine asleep. Runs no death callback
    // and never calls the board.
    virtual void clear();
    // Stops everything the unit keeps sounding; the board calls it when the unit leaves the field.
    void stopLoopedSounds();

    // --- health and damage ---
    void setCurrentHealth(float health);
    [[nodiscard]] float getCurrentHealth() const { return m_currentHealth; }
    void applyDamage(Unit* attacker, float factor);
    void applyDamageToTarget(const engine::IntrusivePtr<Unit>& target);
    void applyTimedDamage(float dt);
    void applyDamageExtended(float dt);
    virtual void on_damage(float amount) {}
    [[nodiscard]] HealthObserver& getHealthObserver() { return m_healthObserver; }

    // --- targets and kills ---
    virtual void capture_targets(const Targets& targets);
    void remove_target(const Unit* target);
    [[nodiscard]] const Targets& getTargets() const { return m_targets; }
    [[nodiscard]] virtual bool checkTargetByRadius(const Unit* target) const { return true; }
    virtual void incFrag();
    [[nodiscard]] int getFrags() const { return m_frags; }
    [[nodiscard]] Unit* getLastAttacker() const { return m_lastAttacker.get(); }

    // --- movement glue ---
    void on_mover(const engine::Vec2& position, const engine::Vec2& direction);
    void on_movefinish();
    void trigger(const std::string& text);
    void applyVelocityRate();
    void turn(float dt);

    // --- state hooks ---
    void on_shoot(int index) override;
    void on_sleep() override;
    void on_cocking() override;
    void on_relaxation() override;
    void on_readyfire(float duration) override;
    void on_charging() override;
    void on_waittarget() override;
    void on_move() override;
    void on_stop() override;
    void on_die() override;
    void on_die_finish() override;
    void move_update(float dt) override;
    void stop_update(float dt) override {}

    // --- parts ---
    [[nodiscard]] kxEffect& getEffect() { return m_effect; }
    [[nodiscard]] const kxEffect& getEffect() const { return m_effect; }
    [[nodiscard]] Mover& getMover() { return m_mover; }
    [[nodiscard]] const Mover& getMover() const { return m_mover; }
    [[nodiscard]] const Extra& extra() const { return m_extra; }
    [[nodiscard]] IndicatorNode* getIndicator() const { return m_indicator.get(); }
    [[nodiscard]] const std::vector<engine::IntrusivePtr<UnitSkill>>& getSkills() const { return m_skills; }
    [[nodiscard]] const std::string& getBullet() const { return m_bullet; }
    [[nodiscard]] const std::map<float, BulletParams>& getBulletParams() const { return m_bulletParams; }
    [[nodiscard]] int getLastSeenAngle() const { return m_lastSeenAngle; }
    [[nodiscard]] bool getComicBubbles() const { return m_comicBubbles; }
    [[nodiscard]] int getMoveSoundId() const { return m_moveSoundId; }

    // --- figures ---
    virtual float getRate() const { return m_rate; }
    virtual void setRate(float rate);
    virtual float getRadiusRate() const { return m_radiusRate; }
    virtual void setRadiusRate(float rate);
    virtual const std::string& getEffectOnShoot() const { return m_effectOnShoot; }
    virtual unsigned getLevel() const { return m_level; }
    virtual void setLevel(unsigned level) { m_level = level; }
    virtual unsigned getMaxLevel() const { return m_maxLevel; }
    virtual void setMaxLevel(unsigned level) { m_maxLevel = level; }
    virtual unsigned getMaxLevelForLevel() const { return m_maxLevelForLevel; }
    virtual void setMaxLevelForLevel(unsigned level) { m_maxLevelForLevel = level; }
    virtual unsigned getCost() const { return m_cost; }
    virtual void setCost(unsigned cost) { m_cost = cost; }
    virtual float getRadius() const { return m_radius; }
    virtual void setRadius(float radius) { m_radius = radius; }
    virtual BodyType getBodyType() const { return m_bodyType; }
    virtual void setBodyType(BodyType type) { m_bodyType = type; }
    virtual float getDefaultHealth() const { return m_defaultHealth; }
    virtual float getHealth() const { return m_health; }
    virtual void setHealth(float health) { m_health = health; }
    virtual bool getMoveFinished() const { return m_moveFinished; }
    virtual bool getDamageBySector() const { return m_damageBySector; }
    virtual void setDamageBySector(bool on) { m_damageBySector = on; }
    virtual float getDamageBySectorAngle() const { return m_damageBySectorAngle; }
    virtual void setDamageBySectorAngle(float angle) { m_damageBySectorAngle = angle; }
    virtual UnitLayer getUnitLayer() const { return m_unitLayer; }
    virtual const std::vector<UnitLayer>& getAllowTargets() const { return m_allowTargets; }
    virtual void setAllowTargets(const std::vector<UnitLayer>& layers) { m_allowTargets = layers; }
    virtual int getMaxTargets() const { return m_maxTargets; }
    virtual UnitType getType() const { return m_type; }
    virtual void setType(UnitType type) { m_type = type; }
    virtual const std::string& getSoundMove() const { return m_soundMove; }
    virtual int getLifeCost() const { return m_lifeCost; }
    virtual int getAdditionalZ() const { return m_additionalZ; }
    virtual const std::string& getPairUnitName() const { return m_pairUnitName; }
    virtual void setPairUnitName(const std::string& name) { m_pairUnitName = name; }

    // Frag counts that run the "fraglevel_" events.
    static constexpr int kFragLevels[] = {50, 150, 300};

protected:
    // The path being built, for log lines.
    [[nodiscard]] const std::string& sourcePath() const { return m_source; }
    // Records why the file being loaded cannot make a unit; init then fails.
    void loadError(std::string what);
    [[nodiscard]] int zOrderAt(float y) const;
    // Whether the unit was cleared and must not act any more.
    [[nodiscard]] bool isCleared() const { return m_cleared; }

private:
    void parseBulletParams(std::string_view text);
    void loadExtra(const pugi::xml_node& element);
    void loadSkills(const pugi::xml_node& element);
    void loadResources(const pugi::xml_node& element);
    void showComicBubble();
    void stopMoveSound();
    void stopSkills();

    UnitBoard* m_board = nullptr;
    HealthObserver m_healthObserver;
    kxEffect m_effect;
    Extra m_extra;
    Mover m_mover;
    int m_lastSeenAngle = -1;
    Targets m_targets;
    engine::IntrusivePtr<Unit> m_lastAttacker;
    engine::IntrusivePtr<IndicatorNode> m_indicator;
    std::vector<engine::IntrusivePtr<UnitSkill>> m_skills;
    float m_currentHealth = 1;
    int m_moveSoundId = -1;
    std::string m_bullet;
    std::map<float, BulletParams> m_bulletParams;
    int m_frags = 0;
    bool m_deathStarted = false;
    bool m_comicBubbles = false;
    float m_rate = 1;
    float m_radiusRate = 1;
    std::string m_effectOnShoot;
    unsigned m_level = 1;
    unsigned m_maxLevel = 1;
    unsigned m_maxLevelForLevel = 4294967295u;
    unsigned m_cost = 0;
    float m_radius = 0;
    BodyType m_bodyType = BodyType::equipment;
    float m_defaultHealth = 1;
    float m_health = 1;
    bool m_moveFinished = false;
    bool m_damageBySector = false;
    float m_damageBySectorAngle = 0;
    UnitLayer m_unitLayer = UnitLayer::earth;
    std::vector<UnitLayer> m_allowTargets;
    int m_maxTargets = 0;
    UnitType m_type = UnitType::other;
    std::string m_soundMove;
    int m_lifeCost = 0;
    int m_additionalZ = 0;
    std::string m_pairUnitName;

    std::string m_source;
    std::vector<std::string> m_loadErrors;
    bool m_building = false;
    bool m_cleared = false;
};
