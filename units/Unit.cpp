/*
 * Builds a battle unit from its XML file and from the figures stored for its name and level, then
 * runs it frame by frame. create hands over the board and calls init, which loads the file, reads
 * the figures and only then connects the mover's callbacks. Each frame update turns a standing
 * unit to its first target, steps the state machine, then effects, speed, timed damage and skills.
 * The state hooks turn state changes into named events for the content to react to. Hits, timed
 * damage and death meet in setCurrentHealth, which moves the health bar and tells the observer.
 * clear cuts the unit's ties to board, targets and skills, after which update does nothing.
 */
#include "units/Unit.h"

#include "engine/base/Log.h"
#include "framework/AudioEngine.h"
#include "framework/ImageManager.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "units/Bullet.h"
#include "units/UnitData.h"
#include "units/UnitFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

using engine::IntrusivePtr;

namespace {

constexpr std::string_view kPushEvent = "push_event:";

// The result is a view into text, so the caller's string must outlive it. For "  a b " the first
// kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain: "a b". Text of blanks alone
// gives an empty view.
std::string_view trim(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Splits at every separator, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    // The pieces are views into text and live no longer than it does. "a,,b" gives "a", "" and
    // "b"; a text without the separator comes back as one piece, so the result holds at least one
    // element.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A whole number, or a decimal one truncated; none for anything else.
bool parseWhole(std::string_view text, float& out)
{
    text = trim(text);
    // from_chars takes a minus sign but no plus, so "+45" has to lose its sign first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    // The end check refuses trailing characters: "45.9" gives 45, "12a" fails. The limit is
    // written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. out is left untouched on failure.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Anything past a few turns of a circle is no angle; it also keeps the float conversion defined.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(std::abs(value) < 1e6))
        return false;
    out = static_cast<float>(std::trunc(value));
    return true;
}

// The bubbles a hit may show; the first moves with the unit, the others stay where the hit was.
constexpr const char* kComicFiles[] = {
    "ini/gamescene/comic_fuck.xml",
    "ini/gamescene/comic_bang.xml",
    "ini/gamescene/comic_boom.xml",
    "ini/gamescene/comic_crunch.xml",
};

} // namespace

IntrusivePtr<Unit> Unit::create(std::string_view directory, std::string_view file, Unit* pair, UnitBoard* board)
{
    auto unit = engine::make_intrusive<Unit>();
    // The board is set before init, so whatever runs during loading already finds it. If init
    // fails, the half-built unit is dropped here and the caller gets null.
    unit->m_board = board;
    if (!unit->init(directory, file, pair))
        return nullptr;
    return unit;
}

Unit::Unit() : m_effect(this) {}

Unit::~Unit()
{
    // A unit dropped without the board's goodbye still must not leave a loop playing.
    stopMoveSound();
}

bool Unit::init(std::string_view directory, std::string_view file)
{
    // "ini/units" and "a.xml" join to "ini/units/a.xml". An empty directory adds no slash, so file
    // is then taken as the whole path.
    m_source = std::string(directory);
    if (!m_source.empty() && m_source.back() != '/')
        m_source += '/';
    m_source += file;

    if (!engine::Node::init() || !MachineUnit::init())
        return false;
    // Every way out of the move state ends its sound, not only the stop state.
    FiniteState::Machine::state(state_move).add_onDeactivateCallBack([this] { stopMoveSound(); });

    // The indicator starts hidden; setCurrentHealth shows it once the unit is hurt. The unit also
    // works without one, so later uses check the pointer.
    m_indicator = engine::create<IndicatorNode>();
    if (m_indicator) {
        m_indicator->setVisible(false);
        addChild(m_indicator.get());
    }

    if (!isFileExist(m_source)) {
        engine::log("Unit: cannot build [%s]: the file is missing", m_source.c_str());
        return false;
    }
    // doc must stay in scope until loading ends: a pugi node is only a handle into its document
    // and does not keep it alive.
    auto doc = unitFileDocument(m_source);
    pugi::xml_node root = doc ? doc->document_element() : pugi::xml_node();
    if (!root) {
        engine::log("Unit: cannot build [%s]: the file holds no XML element", m_source.c_str());
        return false;
    }
    m_loadErrors.clear();
    // While this flag is set, loadError collects faults instead of logging them, so one log line
    // can name them all. It must be cleared again before init ends, or faults of later loads would
    // pile up unreported.
    m_building = true;
    load(root);
    m_building = false;
    if (!m_loadErrors.empty()) {
        std::string faults = m_loadErrors.front();
        for (size_t i = 1; i < m_loadErrors.size(); ++i)
            faults += "; " + m_loadErrors[i];
        engine::log("Unit: cannot build [%s]: %s", m_source.c_str(), faults.c_str());
        return false;
    }
    // This has to follow load, because the figures are looked up by the name and level that the
    // file may set.
    if (!loadData())
        return false;

    // The callbacks are connected last, so nothing the mover does during loading reaches a unit
    // that is still incomplete.
    m_mover.setOnChangePosition([this](const engine::Vec2& position, const engine::Vec2& direction) {
        on_mover(position, direction);
    });
    m_mover.setOnFinish([this] { on_movefinish(); });
    m_mover.setTrigerNotifier([this](const std::string& text) { trigger(text); });
    return true;
}

bool Unit::init(std::string_view directory, std::string_view file, Unit* pair)
{
    if (!init(directory, file))
        return false;
    if (!pair)
        return true;
    // The new unit takes over from its pair: state, timer and kills. A state id of zero or below
    // is not copied, and an equal one is not started a second time.
    const int pairState = pair->currentStateId();
    if (pairState != currentStateId() && pairState > 0)
        FiniteState::Machine::start(pairState);
    setTimer(pair->getTimer());
    // Kills are added one by one because incFrag runs a level's event on the exact count;
    // assigning the total would skip the events of the levels already reached.
    for (int i = 0; i < pair->getFrags(); ++i)
        incFrag();
    return true;
}

void Unit::loadError(std::string what)
{
    // A unit already built (a level file's element loaded onto it) keeps going without the piece.
    if (m_building)
        m_loadErrors.push_back(std::move(what));
    else
        engine::log("Unit: [%s] ignores a %s", getName().c_str(), what.c_str());
}

bool Unit::loadData()
{
    UnitFigures figures;
    std::string fault;
    if (!readUnitFigures(getName(), m_level, figures, fault)) {
        engine::log("Unit: cannot build [%s]: %s", m_source.c_str(), fault.c_str());
        return false;
    }
    // These figures have the last word: health, velocity, radius and target count given as
    // attributes in the unit file are overwritten here. A new attribute that should win over the
    // figures must not be stored in one of these fields.
    m_effect.damage = figures.damage;
    m_effect.electroRate = figures.electroRate;
    m_effect.fireRate = figures.fireRate;
    m_effect.iceRate = figures.iceRate;
    m_effect.velocityRate = figures.velocityRate;
    m_effect.electroTime = figures.electroTime;
    m_effect.fireTime = figures.fireTime;
    m_effect.iceTime = figures.iceTime;
    m_effect.velocityTime = figures.velocityTime;
    m_effect.electroResist = figures.electroResist;
    m_effect.fireResist = figures.fireResist;
    m_effect.iceResist = figures.iceResist;
    m_effect.crit = figures.crit;
    // The critical multiplier is the same for each unit and does not come from the figures.
    m_effect.critvalue = 2.f;
    // Runs after the three resists are assigned, since it is their new values that are to be
    // checked.
    m_effect.checkResists(m_source);
    m_defaultHealth = m_health = m_currentHealth = figures.health;
    m_mover.setVelocity(figures.velocity);
    m_mover.setDefaultVelocity(figures.velocity);
    setRadius(figures.radius);
    m_maxTargets = figures.maxTargets;
    setChargeVolume(figures.changeVolume);
    setReadyfireDuration(figures.fireDelay);
    setChargingDuration(figures.chargingDelay);
    return true;
}

void Unit::load(const pugi::xml_node& element)
{
    NodeExt::load(element);
    // The entry work of the start state must see the loaded parameters.
    if (FiniteState::State* current = current_state())
        FiniteState::Machine::start(current->get_name());
}

bool Unit::setProperty(std::string_view name, std::string_view rawValue)
{
    // value is a view into expanded, so fields that outlive this call must copy it. A name not
    // handled below goes to NodeExt with the raw text, not the expanded one.
    const std::string expanded = xmlLoader::macros::parse(rawValue);
    const std::string_view value = expanded;
    if (name == "radius") {
        setRadius(strToFloat(value));
    } else if (name == "health") {
        m_defaultHealth = m_health = m_currentHealth = strToFloat(value);
    } else if (name == "velocity") {
        const float velocity = strToFloat(value);
        m_mover.setVelocity(velocity);
        m_mover.setDefaultVelocity(velocity);
    } else if (name == "unittype") {
        m_type = strToUnitType(value);
    } else if (name == "effect_on_shoot") {
        m_effectOnShoot = value;
    } else if (name == "level") {
        m_level = static_cast<unsigned>(strToInt(value));
    } else if (name == "maxlevel") {
        m_maxLevel = static_cast<unsigned>(strToInt(value));
    } else if (name == "damagebysector") {
        m_damageBySector = strToBool(value);
    } else if (name == "sectorangle") {
        m_damageBySectorAngle = strToFloat(value);
    } else if (name == "maxtargets") {
        m_maxTargets = strToInt(value);
    } else if (name == "unitlayer") {
        m_unitLayer = value.empty() ? UnitLayer::any : strToUnitLayer(value);
    } else if (name == "sound_onmove") {
        m_soundMove = value;
    } else if (name == "lifecost") {
        m_lifeCost = strToInt(value);
    } else if (name == "allowtargets") {
        // Layers are added to those already there, so giving the property twice joins both lists.
        // Blanks around the commas are allowed.
        for (std::string_view layer : split(value, ','))
            m_allowTargets.push_back(strToUnitLayer(trim(layer)));
    } else if (name == "bullet") {
        m_bullet = value;
    } else if (name == "bullet_params") {
        parseBulletParams(value);
    } else if (name == "additionalZorder") {
        m_additionalZ = strToInt(value);
    } else if (name == "fsm.push_event") {
        // An event the machine does not know is ignored without a message.
        if (is_exist_event(value))
            push_event(event(value).get_name());
    } else if (name == "fsm.state_move.alwaysmove") {
        setAlwaysMove(strToBool(value));
    } else if (name == "pairunitname") {
        m_pairUnitName = value;
    } else if (name == "name2") {
        setName(value);
    } else if (name == "comic_boom") {
        // Drawn once per unit, not per hit. The value counts fortieths: 10 lets remainders 0 to 9
        // pass, about one unit in four; 0 lets none pass and 40 lets all.
        m_comicBubbles = ::lrand48() % 40 < strToInt(value);
    } else {
        return NodeExt::setProperty(name, rawValue);
    }
    return true;
}

void Unit::parseBulletParams(std::string_view text)
{
    // "90,0,10x20|45,0,5x8" gives offsets for the angles 90 and 45. Blank entries are skipped, so
    // a trailing bar does no harm. A malformed entry is reported and the loop goes on, which lets
    // one build report all bad entries.
    for (std::string_view entry : split(text, '|')) {
        if (trim(entry).empty())
            continue;
        std::vector<std::string_view> fields = split(entry, ',');
        BulletParams params;
        if (fields.size() != 3 || !parseWhole(fields[0], params.angle) || !parseWhole(fields[1], params.rotation) ||
            trim(fields[2]).find('x') == std::string_view::npos) {
            loadError("malformed \"bullet_params\" entry [" + std::string(entry) +
                      "]: expected angle,rotation,XxY");
            continue;
        }
        params.offset = strToPoint(trim(fields[2]));
        // The key is a whole number held in a float, and on_shoot looks it up with the mover's
        // whole angle, so the exact match works. A later entry for the same angle replaces the
        // earlier one.
        m_bulletParams[params.angle] = params;
    }
}

bool Unit::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    // Tags handled here are the unit's own sections; the rest go to NodeExt. A section added here
    // hides a tag of the same name from the base class.
    if (tag == "machine_unit") {
        MachineExt::load(element);
    } else if (tag == "effects") {
        m_effect.load(element, m_source);
    } else if (tag == "mover") {
        m_mover.load(element);
    } else if (tag == "extraproperties") {
        loadExtra(element);
    } else if (tag == "skills") {
        loadSkills(element);
    } else if (tag == "resources") {
        loadResources(element);
    } else {
        return NodeExt::loadXmlEntity(tag, element);
    }
    return true;
}

void Unit::loadExtra(const pugi::xml_node& element)
{
    auto text = [&](const char* name) { return xmlLoader::macros::parse(element.attribute(name).as_string()); };
    // The fallback applies only when the attribute is absent; one that is present is converted
    // whatever it holds.
    auto number = [&](const char* name, float fallback) {
        pugi::xml_attribute attribute = element.attribute(name);
        return attribute ? strToFloat(xmlLoader::macros::parse(attribute.as_string())) : fallback;
    };
    m_extra.positionElectro = strToPoint(text("electro_pos"));
    m_extra.sizeElectro = text("electro_size");
    m_extra.scaleElectro = number("electro_scale", 1);
    m_extra.positionFire = strToPoint(text("fire_pos"));
    m_extra.scaleFire = number("fire_scale", 1);
    m_extra.positionFreezing = strToPoint(text("freezing_pos"));
    m_extra.scaleFreezing = number("freezing_scale", 0.5f);
}

void Unit::loadSkills(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        // Comments and text between the tags are children too in pugi, and must not be taken for
        // skills. A skill that cannot be created is left out and the others still load.
        if (child.type() != pugi::node_element)
            continue;
        if (IntrusivePtr<UnitSkill> skill = UnitSkill::create(child.name(), child, this))
            m_skills.push_back(std::move(skill));
    }
}

void Unit::loadResources(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        ImageManager::shared().load_plist(xmlLoader::macros::parse(child.attribute("path").as_string()),
                                          xmlLoader::macros::parse(child.attribute("name").as_string()));
    }
}

kxCallback Unit::get_callback_by_description(std::string_view description)
{
    if (description.substr(0, kPushEvent.size()) == kPushEvent) {
        // The name is copied into the callback, as description is only a view. The event is looked
        // up when the callback runs, so it may be defined after this call. The callback holds a
        // bare this and must not be run after the unit is gone.
        std::string name(description.substr(kPushEvent.size()));
        return [this, name](engine::Ref*) {
            if (is_exist_event(name))
                push_event(event(std::string_view(name)).get_name());
        };
    }
    return NodeExt::get_callback_by_description(description);
}

void Unit::update(float dt)
{
    if (m_cleared)
        return;
    // A moving unit gets its facing from the mover's walk, and turning it to a target would fight
    // with that; a dying one keeps the facing it had.
    const int state = currentStateId();
    if (state != state_move && state != state_death)
        turn(dt);
    MachineUnit::update(dt);
    // The order matters: the effects advance first, so the speed and the timed damage below follow
    // this frame's effects.
    m_effect.update(dt);
    applyVelocityRate();
    applyTimedDamage(dt);
    // Skills never act for a dying owner.
    if (currentStateId() == state_death || m_currentHealth <= 0)
        return;
    // Skills run from a copy, because a skill may lead to clear, which empties m_skills. The copy
    // also keeps each skill alive until its call returns.
    const auto skills = m_skills;
    for (const auto& skill : skills)
        skill->update(dt, this);
}

void Unit::clear()
{
    // Set before the rest, so that hooks run by the steps below already see a cleared unit. The
    // machine's target is reset along with the list, as the machine holds no reference of its own.
    m_cleared = true;
    m_board = nullptr;
    m_targets.clear();
    MachineUnit::capture_target(nullptr);
    m_lastAttacker = nullptr;
    stopSkills();
    m_skills.clear();
    stopMoveSound();
    if (m_indicator) {
        m_indicator->removeFromParent();
        m_indicator = nullptr;
    }
    // Leaving a death state this way is no death: m_cleared keeps on_die_finish quiet.
    FiniteState::Machine::start(state_sleep);
}

void Unit::stopLoopedSounds() { stopMoveSound(); }

void Unit::stopMoveSound()
{
    if (m_moveSoundId == -1)
        return;
    // The id is forgotten before the sound is stopped; -1 means no loop is playing. That makes
    // repeated calls harmless, and several paths do call this for the same stop.
    const int id = m_moveSoundId;
    m_moveSoundId = -1;
    AudioEngine::shared().stopEffect(id);
}

void Unit::stopSkills()
{
    const auto skills = m_skills;
    for (const auto& skill : skills)
        skill->stop();
}

// --- health and damage ---

void Unit::setCurrentHealth(float health)
{
    const float old = m_currentHealth;
    m_currentHealth = health;
    // Full health is the default times the rate: 100 at rate 1.5 is 150. With m_health at 150 too,
    // a health of 60 sets the bar to 0.4 and shows it. At full health, or at zero and below, the
    // bar is hidden. The division is guarded against a zero m_health.
    const float full = m_defaultHealth * m_rate;
    if (m_indicator) {
        m_indicator->setProgress(health / (m_health == 0 ? 1.f : m_health));
        m_indicator->setVisible(health > 0 && health < full);
    }
    // Runs on the step from above zero to zero or below. A further call for a unit already at
    // zero, such as the one in on_die, does not pass again.
    if (old > 0 && health <= 0 && m_lastAttacker)
        m_lastAttacker->incFrag();
    m_healthObserver.pushevent(m_currentHealth, full);
}

void Unit::setRate(float rate)
{
    // m_rate is stored first because setCurrentHealth derives full health from it. A wounded unit
    // comes out at full health: 200 at rate 1.5 becomes 300.
    m_rate = rate;
    const float health = m_defaultHealth * rate;
    setCurrentHealth(health);
    setHealth(health);
}

void Unit::setRadiusRate(float rate)
{
    m_radiusRate = rate;
    setRadius(getRadius() * rate);
}

void Unit::applyDamage(Unit* attacker, float factor)
{
    // The attacker is recorded before the health drops, since setCurrentHealth credits the kill to
    // m_lastAttacker. The previous one is released at the end of the frame, not in the middle of a
    // hit.
    if (m_lastAttacker.get() != attacker) {
        engine::releaseAtFrameEnd(m_lastAttacker);
        m_lastAttacker = attacker;
    }
    m_effect.applyEffects(attacker);
    const float damage = m_effect.computeDamage(attacker) * factor;
    setCurrentHealth(m_currentHealth - damage);
    // A hit without damage still applies its effects and notifies the health observer, but causes
    // no damage hook and no bubble.
    if (damage == 0)
        return;
    on_damage(damage);
    if (m_comicBubbles && ::lrand48() % 100 < 50)
        showComicBubble();
}

void Unit::showComicBubble()
{
    // The 4 must equal the number of entries in kComicFiles; the array below sizes itself, this
    // does not.
    const size_t index = static_cast<size_t>(::lrand48() % 4);
    // A missing bubble is content's fault, told once, not on every other hit.
    static bool missingTold[std::size(kComicFiles)] = {};
    if (!isFileExist(kComicFiles[index])) {
        if (!missingTold[index])
            engine::log("Unit: the hit bubble [%s] is missing; hits show none", kComicFiles[index]);
        missingTold[index] = true;
        return;
    }
    IntrusivePtr<engine::Node> bubble = xmlLoader::load_node(kComicFiles[index]);
    if (!bubble)
        return;
    if (index == 0) {
        addChild(bubble.get(), 0);
        return;
    }
    if (!m_board)
        return;
    bubble->setPosition(getPosition());
    bubble->setLocalZOrder(9999);
    m_board->addObject(bubble.get(), 9999);
}

void Unit::applyDamageToTarget(const IntrusivePtr<Unit>& target)
{
    // With sector damage the board picks who is hit, so target is ignored, even when it is null. A
    // unit without a board then harms nobody.
    if (m_damageBySector) {
        if (m_board)
            m_board->applyDamageBySector(this);
        return;
    }
    if (!target)
        return;
    target->applyDamage(this, 1.f);
    if (target->getCurrentHealth() <= 0)
        incFrag();
    if (m_board)
        m_board->createEffect(this, target.get(), m_effectOnShoot);
}

void Unit::applyTimedDamage(float dt)
{
    const float damage = m_effect.computeExtendedDamage(dt);
    if (damage == 0)
        return;
    setCurrentHealth(m_currentHealth - damage);
    on_damage(damage);
}

// Advances the effects itself, unlike applyTimedDamage, which relies on update having done so.
// Calling both paths in one frame would run the effect times twice.
void Unit::applyDamageExtended(float dt)
{
    m_effect.update(dt);
    const float damage = m_effect.computeExtendedDamage(dt);
    setCurrentHealth(m_currentHealth - damage);
    if (damage != 0)
        on_damage(damage);
}

// --- targets and kills ---

void Unit::capture_targets(const Targets& targets)
{
    // The first target in the list is also the machine's single target; remove_target keeps the
    // two in step.
    engine::replaceAtFrameEnd(m_targets, targets);
    MachineUnit::capture_target(m_targets.empty() ? nullptr : m_targets.front().get());
}

void Unit::remove_target(const Unit* target)
{
    // Repeats until nothing is erased, because the same target may stand in the list more than
    // once.
    while (engine::eraseAtFrameEnd(m_targets, target)) {
    }
    // The machine holds no reference: it must not keep one the list let go.
    if (get_target() == target)
        replace_target(m_targets.empty() ? nullptr : m_targets.front().get());
}

void Unit::incFrag()
{
    ++m_frags;
    // The equality test is enough because the count rises by one at a time and cannot jump over a
    // level. Event numbers start at 1: the first entry of kFragLevels runs "fraglevel_1".
    for (size_t i = 0; i < std::size(kFragLevels); ++i) {
        if (m_frags == kFragLevels[i])
            runEvent("fraglevel_" + std::to_string(i + 1));
    }
}

// --- movement glue ---

int Unit::zOrderAt(float y) const
{
    // A smaller y gives a higher order, and sky units lie 9000 above the rest. At y 300 with an
    // addition of 5, a ground unit gets -295 and a sky unit 8705.
    const float base = m_unitLayer == UnitLayer::sky ? 9000.f - y : -y;
    const float z = base + static_cast<float>(m_additionalZ);
    // A unit sent off the map (or to nowhere) must not make the conversion undefined.
    constexpr float kLimit = 1e9f;
    return std::isnan(z) ? 0 : static_cast<int>(std::clamp(z, -kLimit, kLimit));
}

void Unit::on_mover(const engine::Vec2& position, const engine::Vec2& /*direction*/)
{
    setPosition(position);
    const int angle = static_cast<int>(m_mover.getCurrentAngle());
    // Rotation events run only when the angle changes. From 90 to 45 runs "on_rotate45" and then
    // "on_rotate_l". on_move and on_stop reset the stored angle to -1, so the next report runs the
    // events again even if the facing is the same.
    if (angle != m_lastSeenAngle) {
        const int old = m_lastSeenAngle;
        m_lastSeenAngle = angle;
        runEvent("on_rotate" + std::to_string(angle));
        runEvent(angle < old ? "on_rotate_l" : "on_rotate_r");
    }
    setLocalZOrder(zOrderAt(position.y));
}

void Unit::on_movefinish()
{
    MachineUnit::stop();
    m_moveFinished = true;
}

void Unit::trigger(const std::string& text) { runEvent(ParamCollection(text).get("event")); }

void Unit::applyVelocityRate()
{
    // Computed from the default velocity, not the current one, so slowdowns do not multiply from
    // frame to frame and full speed returns when the effect ends. A velocity set elsewhere lasts
    // only until the next update.
    m_mover.setVelocity(m_mover.getDefaultVelocity() * m_effect.computeMoveVelocityRate());
}

void Unit::turn(float /*dt*/)
{
    if (m_targets.empty() || !m_targets.front())
        return;
    const engine::Vec2 delta = m_targets.front()->getPosition() - getPosition();
    // A target on the very same spot gives no direction, so the facing stays as it is.
    if (delta.lengthSquared() == 0)
        return;
    const engine::Vec2 direction = delta.normalized();
    m_mover.setDirection(direction);
    // The position is unchanged; the call is made for its other work, the rotation events and the
    // drawing order.
    on_mover(getPosition(), direction);
}

// --- state hooks ---

void Unit::on_sleep() { runEvent("on_sleep"); }
void Unit::on_cocking() { runEvent("on_cocking"); }
void Unit::on_relaxation() { runEvent("on_relaxation"); }
void Unit::on_readyfire(float) { runEvent("on_readyfire"); }
void Unit::on_charging() { runEvent("on_charging"); }

void Unit::on_waittarget()
{
    runEvent("on_waittarget");
    runEvent("on_waittarget_" + std::to_string(static_cast<int>(m_mover.getRandomAngle())));
    move();
}

void Unit::on_move()
{
    // The reset comes before the health check, so it also happens for a unit without health, which
    // otherwise gets no event and no sound.
    m_lastSeenAngle = -1;
    if (m_currentHealth <= 0)
        return;
    runEvent("on_move");
    m_moveFinished = false;
    // One loop per unit, however often it comes back to moving.
    if (!m_soundMove.empty() && m_moveSoundId == -1)
        m_moveSoundId = AudioEngine::shared().playEffect(m_soundMove, true, 0);
}

void Unit::on_stop()
{
    // The event is for living units, but the sound must end for dead ones as well.
    if (m_currentHealth > 0)
        runEvent("on_stop");
    stopMoveSound();
    m_lastSeenAngle = -1;
}

void Unit::on_shoot(int index)
{
    if (m_type == UnitType::bullet)
        return;
    const std::string number = std::to_string(index);
    // The angle is the one on_mover last reported. Shot 1 at angle 90 runs "on_shoot",
    // "on_shoot1", "on_shoot1_byangle90" and "on_shoot_byangle90".
    const std::string angle = std::to_string(m_lastSeenAngle);
    runEvent("on_shoot");
    runEvent("on_shoot" + number);
    runEvent("on_shoot" + number + "_byangle" + angle);
    runEvent("on_shoot_byangle" + angle);

    // Copied: a hit may change the list (a kill, a pair dying).
    const Targets targets = m_targets;
    if (m_bullet.empty()) {
        for (const auto& target : targets)
            applyDamageToTarget(target);
        return;
    }
    for (const auto& target : targets) {
        // The muzzle offset and the picture's rotation depend on the facing, so they are looked up
        // by the current angle.
        BulletParams& params = m_bulletParams[static_cast<float>(m_mover.getCurrentAngle())];
        const engine::Vec2 start = getPosition() + params.offset;
        IntrusivePtr<Bullet> bullet = Bullet::create(m_bullet, this, target, params.rotation, start);
        if (!bullet)
            continue;
        bullet->setType(UnitType::tower);
        bullet->setLevel(m_level);
        if (m_board)
            m_board->addUnit(bullet);
    }
}

void Unit::on_die()
{
    // These three steps run on each call, while the rest of the death happens once.
    push_event(event_notarget);
    stopMoveSound();
    stopSkills();
    if (m_deathStarted)
        return;
    // Set before the event and the health change, because both may lead back here: two units that
    // name each other as pair would otherwise keep killing each other in turn.
    m_deathStarted = true;
    runEvent("on_die");
    setCurrentHealth(0);
    if (m_pairUnitName.empty())
        return;
    if (m_board) {
        // The second test covers a unit whose pair name leads to itself.
        if (IntrusivePtr<Unit> pair = m_board->getUnitByName(m_pairUnitName); pair && pair.get() != this)
            pair->setCurrentHealth(0);
    }
}

void Unit::on_die_finish()
{
    if (m_cleared)
        return;
    runEvent("on_die_finish");
    // Kept in a local because death may clear this unit and so set m_board to null, while the
    // board must still be asked below.
    UnitBoard* board = m_board;
    if (board)
        board->death(this);
    // Two units that fought each other would otherwise hold each other for ever;
    // one healed back while dying stays on the field and keeps it.
    if (!board || !board->isOnBoard(this))
        engine::releaseAtFrameEnd(m_lastAttacker);
}

// Without a board or a route unit the mover gets null, and a dynamic route point asked for its
// target then turns into a fixed one for good.
void Unit::move_update(float dt) { m_mover.update(dt, m_board ? m_board->getRouteUnitPosition() : nullptr); }
