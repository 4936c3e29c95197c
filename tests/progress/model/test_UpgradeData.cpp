#include "progress/model/Data.h"
#include "progress/model/DataStorage.h"
#include "progress/model/Factory.h"
#include "progress/model/Model.h"

#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Getter = std::function<double(const tz::DataUnit&, const tz::Model&)>;

pugi::xml_document parse(const std::string& text)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str())) << text;
    return doc;
}

template <class T>
IntrusivePtr<T> fromXml(const std::string& text)
{
    auto object = make_intrusive<T>();
    pugi::xml_document doc = parse(text);
    object->deserialize(doc.first_child());
    return object;
}

struct Fixture {
    IntrusivePtr<tz::DataUnit> unit;
    tz::Model model;
};

// A unit "tower" with the given upgrades, of which those named in learned are learned.
Fixture makeUnit(const std::string& unitXml, const std::vector<std::string>& upgradeXml,
    const std::vector<std::string>& learned)
{
    Fixture f;
    f.unit = fromXml<tz::DataUnit>(unitXml);
    f.unit->upgrades.clear();
    for (const std::string& text : upgradeXml)
        f.unit->upgrades.push_back(fromXml<tz::DataUpgrade>(text));
    tz::Map<tz::DataUnit> data{{f.unit->name, f.unit}};
    f.model.complete(data);
    for (const std::string& name : learned)
        f.model.learn(f.unit->name, name);
    return f;
}

const std::string kCosts = R"(<u name="tower" sell_rate="0.5"><levels><l/><l/><l/></levels>
    <cost><int value="100"/><int value="150"/><int value="200"/></cost></u>)";

TEST(UpgradeData, EffectiveFiguresWithLearnedUpgrades)
{
    struct Case {
        const char* what;
        std::string unit;
        std::vector<std::string> upgrades;
        std::vector<std::string> learned;
        Getter get;
        double expected;
    };
    const std::string cheaper = R"(<u name="cheap" cost="20" cooldown="0" count="0"/>)";
    const std::string notLearned = R"(<u name="idle" cost="50" damage="9" fireDelay="0.5"/>)";
    const Case cases[] = {
        {"building with a learned reduction", kCosts, {cheaper, notLearned}, {"cheap"},
            [](auto& u, auto& m) { return u.get_cost(m, 1); }, 80},
        {"upgrade to level 3", kCosts, {cheaper}, {"cheap"}, [](auto& u, auto& m) { return u.get_cost(m, 3); }, 180},
        {"past the last level", kCosts, {cheaper}, {"cheap"}, [](auto& u, auto& m) { return u.get_cost(m, 4); }, -1},
        {"level 0", kCosts, {}, {}, [](auto& u, auto& m) { return u.get_cost(m, 0); }, -1},
        {"a reduction above the price is free, never paid", kCosts, {R"(<u name="big" cost="500"/>)"}, {"big"},
            [](auto& u, auto& m) { return u.get_cost(m, 2); }, 0},
        {"sell price truncates", R"(<u name="tower" sell_rate="0.5"><levels><l/><l/></levels>
            <cost><int value="100"/><int value="135"/></cost></u>)",
            {}, {}, [](auto& u, auto& m) { return u.get_sell_cost(m, 2); }, 67},
        {"a rate a float holds a hair low still pays its whole share", R"(<u name="tower" sell_rate="0.7"><levels><l/></levels>
            <cost><int value="100"/></cost></u>)",
            {}, {}, [](auto& u, auto& m) { return u.get_sell_cost(m, 1); }, 70},
        {"sell price of no level", kCosts, {}, {}, [](auto& u, auto& m) { return u.get_sell_cost(m, 4); }, -1},
        {"a free tower sells for nothing", kCosts, {R"(<u name="big" cost="500"/>)"}, {"big"},
            [](auto& u, auto& m) { return u.get_sell_cost(m, 1); }, 0},
        {"fire delays multiply", R"(<u name="tower"><levels><l fireDelay="1"/></levels></u>)",
            {R"(<u name="a" fireDelay="0.1"/>)", R"(<u name="b" fireDelay="0.2"/>)", notLearned}, {"a", "b"},
            [](auto& u, auto& m) { return u.get_fireDelay(m, 1); }, 0.72},
        {"fire rate raised by half", R"(<u name="tower"><levels><l fireRate="2" electroRate="4" iceRate="6"/></levels></u>)",
            {R"(<u name="hot" fireRate="0.5"/>)"}, {"hot"}, [](auto& u, auto& m) { return u.get_fireRate(m, 1); }, 3},
        {"electro rate untouched by a fire upgrade",
            R"(<u name="tower"><levels><l fireRate="2" electroRate="4" iceRate="6"/></levels></u>)",
            {R"(<u name="hot" fireRate="0.5"/>)"}, {"hot"}, [](auto& u, auto& m) { return u.get_electroRate(m, 1); },
            4},
        {"ice rate untouched by a fire upgrade",
            R"(<u name="tower"><levels><l fireRate="2" electroRate="4" iceRate="6"/></levels></u>)",
            {R"(<u name="hot" fireRate="0.5"/>)"}, {"hot"}, [](auto& u, auto& m) { return u.get_iceRate(m, 1); }, 6},
        {"slows get stronger", R"(<u name="tower"><levels><l velocityRate="0.8"/></levels></u>)",
            {R"(<u name="slow" velocityRate="0.25"/>)"}, {"slow"},
            [](auto& u, auto& m) { return u.get_velocityRate(m, 1); }, 0.6},
        {"crit is a fraction", R"(<u name="tower"><levels><l crit="10"/></levels></u>)",
            {R"(<u name="sharp" crit="5"/>)"}, {"sharp"}, [](auto& u, auto& m) { return u.get_crit(m, 1); }, 0.15},
        {"an upgrade without cooldown lowers it by 1", R"(<u name="tower"><levels><l cooldown="3"/></levels></u>)",
            {R"(<u name="plain"/>)"}, {"plain"}, [](auto& u, auto& m) { return u.get_cooldown(m, 1); }, 2},
        {"an upgrade without count raises it by 1", R"(<u name="tower"><levels><l/></levels></u>)",
            {R"(<u name="plain"/>)"}, {"plain"}, [](auto& u, auto& m) { return u.get_count(m, 1); }, 2},
        {"damage, radius and targets add up", R"(<u name="tower"><levels><l damage="10" radius="100"/></levels></u>)",
            {R"(<u name="a" damage="2" radius="5"/>)", R"(<u name="b" damage="3" radius="10"/>)"}, {"a", "b"},
            [](auto& u, auto& m) { return u.get_damage(m, 1) + 1000 * u.get_radius(m, 1); }, 15 + 1000 * 115},
        {"max targets add up", R"(<u name="tower"><levels><l maxTargets="1"/></levels></u>)",
            {R"(<u name="a" maxTargets="2"/>)"}, {"a"}, [](auto& u, auto& m) { return u.get_maxTargets(m, 1); }, 3},
        {"health is the record's", R"(<u name="tower"><levels><l health="50"/></levels></u>)",
            {R"(<u name="a" damage="2"/>)"}, {"a"}, [](auto& u, auto& m) { return u.get_health(m, 1); }, 50},
        {"resists default to 1", R"(<u name="tower"><levels><l/></levels></u>)", {}, {},
            [](auto& u, auto& m) { return u.get_fireResist(m, 1) + u.get_iceResist(m, 1) + u.get_electroResist(m, 1); },
            3},
        {"a level past the records reads the last one", R"(<u name="tower"><levels><l damage="1"/><l damage="2"/></levels></u>)",
            {}, {}, [](auto& u, auto& m) { return u.get_damage(m, 7); }, 2},
        {"no records read defaults", R"(<u name="tower"/>)", {}, {},
            [](auto& u, auto& m) { return u.get_velocityRate(m, 1); }, 1},
    };
    for (const Case& c : cases) {
        Fixture f = makeUnit(c.unit, c.upgrades, c.learned);
        EXPECT_NEAR(c.get(*f.unit, f.model), c.expected, 1e-5) << c.what;
    }
}

TEST(UpgradeData, ALevelTheDataLacksIsReportedOncePerUnitAndLevel)
{
    sw_test::LogCapture logs;
    auto unit = fromXml<tz::DataUnit>(R"(<u name="short"><levels><l damage="4" radius="9"/></levels></u>)");
    const tz::Model none;
    EXPECT_EQ(unit->get_damage(none, 3), 4);
    EXPECT_EQ(unit->get_radius(none, 3), 9);
    EXPECT_EQ(unit->get_damage(none, 0), 4);
    int lines = 0;
    for (const std::string& line : logs.lines())
        lines += line.find("unit [short] has no level") != std::string::npos;
    EXPECT_EQ(lines, 2);
}

TEST(UpgradeData, AConditionHoldsOnceItsUpgradeIsLearned)
{
    Fixture f = makeUnit(R"(<u name="tower"/>)",
        {R"(<u name="first"/>)",
            R"(<u name="second"><conditions><DataUpgradeCondition upgrade_name="first"/></conditions></u>)"},
        {});
    const tz::DataUpgrade& first = *f.unit->upgrades[0];
    const tz::DataUpgrade& second = *f.unit->upgrades[1];
    EXPECT_TRUE(first.is_availabled(f.model, *f.unit));
    EXPECT_FALSE(second.is_availabled(f.model, *f.unit));
    // A unit the model has never seen has learned nothing.
    EXPECT_FALSE(second.is_availabled(tz::Model(), *f.unit));
    f.model.learn("tower", "first");
    EXPECT_TRUE(second.is_availabled(f.model, *f.unit));
    // Conditions name upgrades of the same unit only.
    EXPECT_FALSE(second.is_availabled(f.model, "other"));
}

TEST(UpgradeData, DisplayTexts)
{
    tz::VisualUnit visual;
    visual.damage_rate = 2;
    visual.fire_rate = 1.5f;
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {visual.format_damage(10, 0), "20"},
        {visual.format_damage(10, 2.5f), "20(+5)"},
        {visual.format_electro_rate(3, 0.5f, 0), "12"},
        {visual.format_electro_rate(3, 0.5f, 0.25f), "12(+25%)"},
        {visual.format_velocity_rate(0.5f, 0.1f), "4(+10%)"},
        {visual.format_rate(0.5f, 0), "3"},
        {visual.format_rate(0.5f, 0.15f), "3(+15%)"},
        {visual.format_rate(0, 0), "0"},
        {visual.format_radius(150, 0), "150"},
        {visual.format_radius(150, 12.5f), "150(+12.5)"},
        {visual.format_cost(80, 0), "80"},
        {visual.format_cost(80, 20), "80(-20)"},
        {visual.format_crit(0.15f, 0), "15%"},
        {visual.format_crit(0.1f, 0.05f), "10(+5)%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

template <class T>
std::string text(const T& object)
{
    pugi::xml_document doc;
    object.serialize(doc.append_child(object.get_type().c_str()));
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

TEST(UpgradeData, RecordsWriteOnlyWhatDiffersFromTheDefaults)
{
    auto level = fromXml<tz::DataUnitLevel>(R"(<l health="5" velocityRate="1" cooldown="1" count="2" fireResist="0.5"/>)");
    EXPECT_EQ(text(*level), R"(<DataUnitLevel health="5" fireResist="0.5" count="2"/>)");
    auto upgrade = fromXml<tz::DataUpgrade>(R"(<u name="x" cooldown="1" count="0"/>)");
    EXPECT_EQ(text(*upgrade), R"(<DataUpgrade name="x" count="0"><visual/></DataUpgrade>)");
    EXPECT_EQ(text(tz::ModelUnitUpgrade()), "<ModelUnitUpgrade/>");
}

TEST(UpgradeData, ObjectsReadBackEqual)
{
    const std::string unitXml = R"(<DataUnit name="tower" sell_rate="0.5" user_unit="true">
        <levels><DataUnitLevel damage="3" crit="2.5"/><DataUnitLevel damage="4"/></levels>
        <upgrades><DataUpgrade value="a"/><DataUpgrade value="b"/></upgrades>
        <visual name="n" description="d" damage_rate="1" fire_rate="2"/>
        <cost><int value="10"/><int value="20"/></cost></DataUnit>)";
    auto unit = fromXml<tz::DataUnit>(unitXml);
    auto again = fromXml<tz::DataUnit>(text(*unit));
    EXPECT_EQ(*unit, *again);
    again->cost.back() = 21;
    EXPECT_NE(*unit, *again);

    auto upgrade = fromXml<tz::DataUpgrade>(R"(<u name="b" gems="3" damage="1.5" cost="4">
        <visual name="v" icon_active="on.png" icon_non_active="off.png"/>
        <conditions><DataUpgradeCondition upgrade_name="a"/></conditions></u>)");
    auto upgradeAgain = fromXml<tz::DataUpgrade>(text(*upgrade));
    EXPECT_EQ(*upgrade, *upgradeAgain);
    upgradeAgain->conditions.clear();
    EXPECT_NE(*upgrade, *upgradeAgain);

    tz::Model model;
    model.learn("tower", "a");
    model.learn("gone", "old");
    model.units["tower"]->upgrades["b"] = make_intrusive<tz::ModelUnitUpgrade>();
    auto modelAgain = fromXml<tz::Model>(text(model));
    EXPECT_EQ(model, *modelAgain);
    EXPECT_TRUE(modelAgain->is_learned("gone", "old"));
    EXPECT_FALSE(modelAgain->is_learned("tower", "b"));
    modelAgain->learn("tower", "b");
    EXPECT_NE(model, *modelAgain);
}

TEST(UpgradeData, FactoryBuildsByTypeNameAndReportsATakenName)
{
    sw_test::LogCapture logs;
    tz::Factory& factory = tz::Factory::shared();
    for (const char* name : {"SerializedObject", "Data", "DataUnit", "DataUnitLevel", "DataUpgrade",
             "DataUpgradeCondition", "VisualUnit", "VisualUpgrade", "Model", "ModelUnit", "ModelUnitUpgrade"}) {
        IntrusivePtr<tz::SerializedObject> object = factory.build(name);
        ASSERT_TRUE(object) << name;
        EXPECT_EQ(object->get_type(), name);
    }
    EXPECT_FALSE(factory.build("Nothing"));
    factory.registrationCommand<tz::Model>("DataUnit");
    EXPECT_TRUE(logs.contains("I already have object with key [DataUnit]"));
    EXPECT_EQ(factory.build("DataUnit")->get_type(), "Model");
    factory.registrationCommand<tz::DataUnit>("DataUnit");
}

class Storage : public sw_test::HeadlessTest {
protected:
    void TearDown() override
    {
        DataStorage::shared().load();
        HeadlessTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = writableDir() + name;
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(Storage, UnitsShareTheUpgradeEntriesTheLaterPassFills)
{
    const std::string upgrade = write("up.xml", R"(<DataUpgrade gems="5" damage="2"/>)");
    const std::string unit = write("tower.xml", R"(<DataUnit sell_rate="0.5"><levels><DataUnitLevel damage="1"/></levels>
        <upgrades><DataUpgrade value="up"/><DataUpgrade value="missing"/></upgrades></DataUnit>)");
    const std::string data = write("data.xml", "<data><units><u name=\"tower\" path=\"" + unit +
        "\"/><u name=\"lost\" path=\"" + writableDir() + "nothing.xml\"/><u path=\"x\"/></units><upgrades><u name=\"up\" path=\"" +
        upgrade + "\"/></upgrades></data>");
    DataStorage& storage = DataStorage::shared();
    storage.load(data);
    ASSERT_TRUE(storage.loaded());

    IntrusivePtr<tz::DataUnit> tower = storage.get<tz::DataUnit>("tower");
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->name, "tower");
    ASSERT_EQ(tower->upgrades.size(), 1u);
    EXPECT_EQ(tower->upgrades[0], storage.get<tz::DataUpgrade>("up"));
    EXPECT_EQ(tower->upgrades[0]->gems, 5);
    EXPECT_EQ(tower->upgrades[0]->name, "up");
    EXPECT_TRUE(logs.contains("names upgrade [missing], which the data does not define"));
    EXPECT_TRUE(logs.contains("without a name or path"));

    logs.clear();
    EXPECT_FALSE(storage.get<tz::DataUnit>("lost"));
    EXPECT_TRUE(logs.contains("upgrade data has no unit [lost]"));
    EXPECT_FALSE(storage.get<tz::DataUpgrade>("missing"));
    EXPECT_TRUE(logs.contains("upgrade data has no upgrade [missing]"));
    EXPECT_FALSE(storage.get<tz::DataUnit>("lost"));
    EXPECT_EQ(storage.units.size(), 1u);
}

TEST_F(Storage, AMissingDataFileLeavesNoData)
{
    DataStorage& storage = DataStorage::shared();
    storage.load(writableDir() + "none.xml");
    EXPECT_TRUE(storage.loaded());
    EXPECT_TRUE(storage.units.empty());
    EXPECT_TRUE(logs.contains("holds no units"));
}

// The shipped figures: every unit can be built, shot at and shoot.
TEST_F(Storage, ShippedDataIsComplete)
{
    DataStorage& storage = DataStorage::shared();
    storage.load();
    const tz::Model none;
    for (const char* name : {"scorp", "mortar", "scorp_bullet", "mortar_shell", "ghoul", "wisp"}) {
        IntrusivePtr<tz::DataUnit> unit = storage.get<tz::DataUnit>(name);
        ASSERT_TRUE(unit) << name;
        ASSERT_FALSE(unit->levels.empty()) << name;
        for (int level = 1; level <= static_cast<int>(unit->levels.size()); ++level) {
            EXPECT_GT(unit->get_health(none, level), 0) << name << level;
            EXPECT_GT(unit->get_radius(none, level), 0) << name << level;
        }
    }
    for (const char* name : {"scorp", "mortar"}) {
        IntrusivePtr<tz::DataUnit> tower = storage.get<tz::DataUnit>(name);
        EXPECT_TRUE(tower->user_unit) << name;
        EXPECT_EQ(tower->levels.size(), 4u) << name;
        EXPECT_EQ(tower->cost.size(), 4u) << name;
        EXPECT_FALSE(tower->upgrades.empty()) << name;
        for (int level = 1; level <= 4; ++level) {
            EXPECT_GT(tower->get_cost(none, level), 0) << name << level;
            EXPECT_GT(tower->get_damage(none, level), 0) << name << level;
            EXPECT_GT(tower->get_changeVolume(none, level), 0) << name << level;
            EXPECT_GT(tower->get_maxTargets(none, level), 0) << name << level;
        }
        for (const auto& upgrade : tower->upgrades) {
            EXPECT_GT(upgrade->gems, 0) << upgrade->name;
            EXPECT_FALSE(upgrade->visual->icon_active.empty()) << upgrade->name;
            for (const auto& condition : upgrade->conditions)
                EXPECT_TRUE(tower->upgrade(condition->upgrade_name)) << upgrade->name;
        }
    }
    for (const char* name : {"ghoul", "wisp"})
        EXPECT_GT(storage.get<tz::DataUnit>(name)->get_velocity(none, 1), 0) << name;
    EXPECT_FALSE(logs.contains("upgrade data"));
}

} // namespace
