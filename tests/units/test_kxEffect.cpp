// The damage record without a unit: attackers and victims are bare records.
#include "units/kxEffect.h"

#include "engine/base/Random.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <vector>

namespace {

// Braced values fill the fields in order and the rest stay 0, so {10, 3} is fire at rate 10 for
// time 3 with no ice or electro.
struct Figures {
    float fireRate = 0, fireTime = 0, iceRate = 0, iceTime = 0, electroRate = 0, electroTime = 0;
};

// Damage, crit and critvalue are left alone, so a case may set them before or after this call.
void give(kxEffect& attacker, const Figures& f)
{
    attacker.fireRate = f.fireRate;
    attacker.fireTime = f.fireTime;
    attacker.iceRate = f.iceRate;
    attacker.iceTime = f.iceTime;
    attacker.electroRate = f.electroRate;
    attacker.electroTime = f.electroTime;
    // No slow unless a case asks for one.
    attacker.velocityTime = 0;
}

// Steps the victim's frames as a unit does and adds up the damage over time.
float runOut(kxEffect& victim, const std::vector<float>& frames, int limit = 100000)
{
    // The frames are used in turn and repeated, so the list must not be empty: the index is taken
    // modulo its size. The limit stops the loop should the time left never run down.
    float total = 0;
    for (int i = 0; i < limit && victim.extendedDamageTimeLeft > 0; ++i) {
        const float dt = frames[i % frames.size()];
        // The time moves on first and the damage is asked for afterwards, with the same dt. On the
        // last frame the time left is therefore already used up when computeExtendedDamage runs,
        // and it still has to pay out the part of the frame the run covered.
        victim.update(dt);
        total += victim.computeExtendedDamage(dt);
    }
    return total;
}

// It offers just getEffect(), which is enough for the pointer forms of applyEffects and
// computeDamage. As the type is local to these tests, those forms must work for a type the units
// know nothing about.
struct FakeUnit {
    kxEffect effect{nullptr};
    const kxEffect& getEffect() const { return effect; }
};

} // namespace

// Armor is a percentage taken off the damage, and a critical multiplies what is left: 10 at armor
// 25 with critvalue 3 gives 10 * 0.75 * 3 = 22.5. A crit of 0 or 1 makes the outcome certain, so
// no seed is needed.
TEST(kxEffect, DirectDamageByArmorAndCritical)
{
    struct Case {
        float armor, damage, crit, critvalue, expected;
    } cases[] = {
        {0, 10, 0, 2, 10},   {25, 10, 0, 2, 7.5f}, {100, 10, 0, 2, 0},
        {0, 10, 1, 2, 20},   {25, 10, 1, 3, 22.5f}, {50, 0, 1, 2, 0},
        {-50, 10, 0, 2, 15}, // armor is not clamped: a weakness adds damage
    };
    for (const auto& c : cases) {
        kxEffect attacker(nullptr), victim(nullptr);
        attacker.damage = c.damage;
        attacker.crit = c.crit;
        attacker.critvalue = c.critvalue;
        victim.armor = c.armor;
        EXPECT_FLOAT_EQ(victim.computeDamage(attacker), c.expected) << "armor " << c.armor << " crit " << c.crit;
    }
}

// The same seed is set twice: once to deal 40 hits, once to replay the draws by hand. The two
// match only if computeDamage takes exactly one draw per hit, so an extra or skipped draw shifts
// the later hits.
TEST(kxEffect, CriticalsFollowTheSeededSource)
{
    kxEffect attacker(nullptr), victim(nullptr);
    attacker.damage = 10;
    attacker.crit = 0.3f;
    attacker.critvalue = 2;

    engine::setRandomSeed(1234);
    std::vector<float> dealt;
    for (int i = 0; i < 40; ++i)
        dealt.push_back(victim.computeDamage(attacker));

    engine::setRandomSeed(1234);
    int crits = 0;
    for (int i = 0; i < 40; ++i) {
        const bool crit = engine::random01() < 0.3;
        crits += crit;
        EXPECT_FLOAT_EQ(dealt[i], crit ? 20.f : 10.f) << "hit " << i;
    }
    // Both outcomes must turn up, otherwise the loop above would have compared just one of the two
    // damage values.
    EXPECT_GT(crits, 0);
    EXPECT_LT(crits, 40);
}

// Each rate is divided by its resistance, then the rates add up and so do the times. For "all
// three add" that is 10/1 + 4/2 + 6/3 = 14 over 1 + 2 + 3 = 6. An amount is the element's reduced
// rate times its own time, so ice gives 2 * 2 = 4. A negative rate counts as 0, yet its time still
// goes into the sum: 3 + 1 = 4.
TEST(kxEffect, ElementsAndResistances)
{
    struct Case {
        const char* name;
        Figures attacker;
        float fireResist, iceResist, electroResist;
        float rate, time, fire, ice, electro;
    } cases[] = {
        {"fire halved", {10, 3}, 2, 1, 1, 5, 3, 15, 0, 0},
        {"ice", {0, 0, 4, 2}, 1, 1, 1, 4, 2, 0, 8, 0},
        {"electro thirded", {0, 0, 0, 0, 6, 1}, 1, 1, 3, 2, 1, 0, 0, 2},
        {"all three add", {10, 1, 4, 2, 6, 3}, 1, 2, 3, 10 + 2 + 2, 6, 10, 4, 6},
        {"negative rate adds nothing", {-10, 3, 4, 1}, 1, 1, 1, 4, 4, 0, 4, 0},
        {"zero resistance is none", {10, 3}, 0, 1, 1, 10, 3, 30, 0, 0},
        {"negative resistance is none", {0, 0, 4, 2}, 1, -2, 1, 4, 2, 0, 8, 0},
    };
    for (const auto& c : cases) {
        kxEffect attacker(nullptr), victim(nullptr);
        give(attacker, c.attacker);
        victim.fireResist = c.fireResist;
        victim.iceResist = c.iceResist;
        victim.electroResist = c.electroResist;
        victim.applyEffects(attacker);
        EXPECT_FLOAT_EQ(victim.extendedDamageRate, c.rate) << c.name;
        EXPECT_FLOAT_EQ(victim.extendedDamageTimeLeft, c.time) << c.name;
        EXPECT_FLOAT_EQ(victim.fireAmount, c.fire) << c.name;
        EXPECT_FLOAT_EQ(victim.iceAmount, c.ice) << c.name;
        EXPECT_FLOAT_EQ(victim.electroAmount, c.electro) << c.name;
    }
}

// Fire 10 against resistance 2 is a rate of 5 for 3 seconds, so 15 in total however the time is
// cut up. The frames of 3 and 10 seconds end the run in a single step; the longer one must pay for
// 3 seconds and not for 10, which would give 50.
TEST(kxEffect, DamageOverTimeAddsUpWhateverTheFrames)
{
    const std::vector<std::vector<float>> frameSets = {
        {1.f / 60}, {1.f / 30}, {0.25f}, {0.016f, 0.05f, 0.033f, 0.2f, 0.001f}, {3.f}, {10.f},
    };
    for (const auto& frames : frameSets) {
        kxEffect attacker(nullptr), victim(nullptr);
        give(attacker, {10, 3});
        victim.fireResist = 2;
        victim.applyEffects(attacker);
        // The tolerance leaves room for the rounding that builds up over many small frames.
        EXPECT_NEAR(runOut(victim, frames), 15.f, 0.01f) << "first frame " << frames[0];
        // The run is over: its rate and marks are gone until the next hit.
        EXPECT_EQ(victim.extendedDamageRate, 0);
        EXPECT_EQ(victim.fireAmount, 0);
        EXPECT_EQ(victim.computeExtendedDamage(0.1f), 0);
    }
}

// Two hits merge by taking the higher rate and the longer time, each from whichever hit has it:
// rate 5 from the first and time 5 from the second make 25, more than either hit deals alone (15
// and 10).
TEST(kxEffect, StrongestRateAndLongestTimeWinSeparately)
{
    kxEffect first(nullptr), second(nullptr), victim(nullptr);
    give(first, {5, 3});
    give(second, {2, 5});
    victim.applyEffects(first);
    victim.applyEffects(second);
    EXPECT_NEAR(runOut(victim, {0.1f}), 25.f, 0.01f);

    // A weaker, shorter hit while a run goes on changes nothing.
    victim.applyEffects(second);
    // The rate of 5 ended with its run, so this hit starts afresh at 2 for 5 seconds, and one
    // second of it deals 2.
    victim.update(1);
    EXPECT_NEAR(victim.computeExtendedDamage(1), 2.f, 1e-5f);
    // After one second 4 are left. The stronger hit raises the rate from 2 to 5, but its time of 3
    // is shorter than what remains, so 4 stays.
    victim.applyEffects(first);
    EXPECT_FLOAT_EQ(victim.extendedDamageRate, 5);
    EXPECT_FLOAT_EQ(victim.extendedDamageTimeLeft, 4);
}

// The critical is applied to the rate when the effect is put on, giving 10 * 2 = 20 and 20 * 3 =
// 60 over the run. If armor 25 counted here as it does for direct damage, the rate would be 15.
TEST(kxEffect, CriticalHitDoublesTheRateButArmorDoesNotReduceIt)
{
    kxEffect attacker(nullptr), victim(nullptr);
    give(attacker, {10, 3});
    attacker.crit = 1;
    attacker.critvalue = 2;
    victim.armor = 25;
    victim.applyEffects(attacker);
    EXPECT_FLOAT_EQ(victim.extendedDamageRate, 20);
    EXPECT_NEAR(runOut(victim, {0.05f}), 60.f, 0.01f);
}

// The speed factor is the rate times moveResist, held between 0 and 1: 0.5 * 2 = 1 means no slow
// at all, -1 becomes 0 and 1.5 becomes 1. A moveResist below 1 deepens the slow.
TEST(kxEffect, SlowsByRateAndMoveResistance)
{
    struct Case {
        float velocityRate, velocityTime, moveResist, expected;
    } cases[] = {
        {0.5f, 2, 1, 0.5f}, {0.5f, 2, 2, 1.f}, {0.5f, 2, 0.5f, 0.25f}, {-1, 2, 1, 0}, {1.5f, 2, 1, 1.f},
    };
    for (const auto& c : cases) {
        kxEffect attacker(nullptr), victim(nullptr);
        attacker.velocityRate = c.velocityRate;
        attacker.velocityTime = c.velocityTime;
        victim.moveResist = c.moveResist;
        victim.applyEffects(attacker);
        float slowed = 0;
        for (int frame = 0; frame < 20; ++frame) {
            victim.update(0.25f);
            const float rate = victim.computeMoveVelocityRate();
            if (victim.velocityMoveTimeLeft > 0) {
                slowed += 0.25f;
                EXPECT_FLOAT_EQ(rate, c.expected) << "rate " << c.velocityRate << " resist " << c.moveResist;
            } else {
                EXPECT_EQ(rate, 1.f);
            }
        }
        // The frame that brings the time to 0 already moves at full speed, so a slow of 2 is seen
        // for seven frames of 0.25, or 1.75. Quarters are exact in binary, so no rounding adds or
        // drops a frame.
        EXPECT_FLOAT_EQ(slowed, c.velocityTime - 0.25f);
    }
}

// Here a lower rate is the stronger slow, so merging keeps the smaller rate and the longer time:
// 0.3 now lasts for 4, though the hit that brought it lasted 1.
TEST(kxEffect, LaterHitsDeepenOrExtendASlowButNeverLiftIt)
{
    kxEffect deep(nullptr), mild(nullptr), victim(nullptr);
    deep.velocityRate = 0.3f;
    deep.velocityTime = 1;
    mild.velocityRate = 0.8f;
    mild.velocityTime = 4;
    victim.applyEffects(deep);
    victim.applyEffects(mild);
    EXPECT_FLOAT_EQ(victim.computeMoveVelocityRate(), 0.3f);
    EXPECT_FLOAT_EQ(victim.velocityMoveTimeLeft, 4);
    victim.update(4);
    EXPECT_EQ(victim.computeMoveVelocityRate(), 1.f);
    // The next slow starts from no slow, not from the old depth.
    victim.applyEffects(mild);
    EXPECT_FLOAT_EQ(victim.computeMoveVelocityRate(), 0.8f);
}

TEST(kxEffect, TakesTheAttackerThroughItsUnit)
{
    FakeUnit attacker;
    attacker.effect.damage = 8;
    give(attacker.effect, {4, 2});
    kxEffect victim(nullptr);
    victim.applyEffects(&attacker);
    EXPECT_FLOAT_EQ(victim.computeDamage(&attacker), 8);
    EXPECT_FLOAT_EQ(victim.extendedDamageRate, 4);

    // The pointer is typed because a bare nullptr would not tell the pointer form which unit type
    // it stands for. No attacker means no effect is applied and the damage is 0.
    const FakeUnit* none = nullptr;
    victim.applyEffects(none);
    EXPECT_EQ(victim.computeDamage(none), 0);
}

// The positive child holds what the unit deals and resists, the negative child what is currently
// running on it. Attributes the text leaves out, such as critvalue and fireResist, must come back
// as 1.
TEST(kxEffect, LoadReadsBothSidesWithFileDefaults)
{
    pugi::xml_document doc;
    doc.load_string(R"(<effects>
        <positive damage="12" crit="0.2" fireRate="3" fireTime="2" velocityRate="0.5" velocityTime="1.5"
                  isCanStoppedMove="true" armor="30" iceResist="4" moveResist="2"/>
        <negative velocityMoveRate="0.7" velocityMoveTimeLeft="1" extendedDamageRate="2" extendedDamageTimeLeft="3"/>
    </effects>)");
    kxEffect effect(nullptr);
    effect.load(doc.child("effects"), "ini/units/full.xml");
    EXPECT_FLOAT_EQ(effect.damage, 12);
    EXPECT_FLOAT_EQ(effect.crit, 0.2f);
    EXPECT_FLOAT_EQ(effect.critvalue, 1);
    EXPECT_FLOAT_EQ(effect.fireRate, 3);
    EXPECT_FLOAT_EQ(effect.fireTime, 2);
    EXPECT_FLOAT_EQ(effect.velocityRate, 0.5f);
    EXPECT_FLOAT_EQ(effect.velocityTime, 1.5f);
    EXPECT_TRUE(effect.isCanStoppedMove);
    EXPECT_FLOAT_EQ(effect.armor, 30);
    EXPECT_FLOAT_EQ(effect.iceResist, 4);
    EXPECT_FLOAT_EQ(effect.fireResist, 1);
    EXPECT_FLOAT_EQ(effect.moveResist, 2);
    EXPECT_FLOAT_EQ(effect.velocityMoveRate, 0.7f);
    EXPECT_FLOAT_EQ(effect.extendedDamageTimeLeft, 3);

    // Every field is rewritten: without children all take their file defaults,
    // which differ from construction for critvalue and velocityTime.
    pugi::xml_document empty;
    empty.load_string("<effects/>");
    effect.load(empty.child("effects"));
    EXPECT_EQ(effect.damage, 0);
    EXPECT_EQ(effect.critvalue, 1);
    EXPECT_EQ(effect.velocityTime, 0);
    EXPECT_EQ(effect.velocityRate, 1);
    EXPECT_EQ(effect.iceResist, 1);
    EXPECT_FALSE(effect.isCanStoppedMove);
    EXPECT_EQ(effect.velocityMoveRate, 1);
    EXPECT_EQ(effect.extendedDamageTimeLeft, 0);
}

TEST(kxEffect, ResistanceNotAboveZeroBecomesOneWithOneLinePerFile)
{
    sw_test::LogCapture log;
    pugi::xml_document doc;
    // NaN compares false with every number, so a check for "zero or less" would let it through; it
    // has to be rejected for not being above zero.
    doc.load_string(R"(<effects><positive fireResist="0" electroResist="-1" iceResist="nan"/></effects>)");
    for (int unit = 0; unit < 3; ++unit) {
        kxEffect effect(nullptr);
        effect.load(doc.child("effects"), "ini/units/brittle.xml");
        EXPECT_EQ(effect.fireResist, 1);
        EXPECT_EQ(effect.electroResist, 1);
        EXPECT_EQ(effect.iceResist, 1);
        // Figures from the data store are checked the same way.
        effect.fireResist = 0;
        effect.checkResists("ini/units/brittle.xml");
        EXPECT_EQ(effect.fireResist, 1);
    }
    // Three units with three bad values each, checked twice over, still log one line, because the
    // file name is remembered beyond a single effect. The assert also guards the indexing below.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("ini/units/brittle.xml"), std::string::npos);
    EXPECT_NE(log.lines()[0].find("fireResist"), std::string::npos);

    // Another file name gets its own line, which brings the total to two.
    kxEffect other(nullptr);
    other.iceResist = 0;
    other.checkResists("ini/units/other.xml");
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(kxEffect, ClearEndsRunningEffectsAndCopyKeepsTheOwner)
{
    kxEffect attacker(nullptr);
    give(attacker, {10, 3});
    attacker.velocityRate = 0.5f;
    attacker.velocityTime = 2;
    attacker.damage = 7;

    // This is just a distinct address to compare with getUnit() later; the test never reads
    // through it as a Unit.
    auto* owner = reinterpret_cast<Unit*>(&attacker);
    kxEffect victim(owner);
    victim.applyEffects(attacker);
    victim.clear();
    EXPECT_EQ(victim.extendedDamageRate, 0);
    EXPECT_EQ(victim.extendedDamageTimeLeft, 0);
    EXPECT_EQ(victim.velocityMoveRate, 1);
    EXPECT_EQ(victim.velocityMoveTimeLeft, 0);
    // clear() ends the rate, the time and the slow, but leaves the amount from the hit: 10 * 3 =
    // 30.
    EXPECT_FLOAT_EQ(victim.fireAmount, 30);
    victim.update(0.1f);
    EXPECT_EQ(victim.computeExtendedDamage(0.1f), 0);

    // The figures come from the attacker, including its fireAmount of 0 in place of the 30, while
    // the victim keeps its own unit.
    victim.copyFrom(attacker);
    EXPECT_EQ(victim.getUnit(), owner);
    EXPECT_FLOAT_EQ(victim.damage, 7);
    EXPECT_FLOAT_EQ(victim.fireRate, 10);
    EXPECT_FLOAT_EQ(victim.fireAmount, 0);
}
