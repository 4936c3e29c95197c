/*
 * Turns small XML snippets into level data and checks what comes out: which child elements serve a
 * game mode, which values stand in for missing attributes, how routes are ordered and reversed,
 * and how tower places with impossible coordinates are handled. Each test passes a literal string
 * through the fixture's parse and gives the root element to a free reader function. The fixture
 * owns the parsed document, so the nodes in use stay good only until the next parse. Where a
 * reader drops or replaces input, the message it leaves in the logs is checked too.
 */
#include "battle/LevelFile.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace {

class LevelFileTest : public sw_test::HeadlessTest {
protected:
    // The returned node is a handle into doc, not a copy, and loading again discards the old tree,
    // so read everything you need before the next call. Bad XML is a non-fatal failure: the test
    // goes on with whatever root there is.
    pugi::xml_node parse(const char* xml)
    {
        EXPECT_TRUE(doc.load_string(xml));
        return doc.document_element();
    }
    pugi::xml_document doc;
};

TEST_F(LevelFileTest, ModeChoosesItsElements)
{
    struct Case {
        const char* xml;
        GameMode mode;
        const char* params;
        const char* units;
        const char* waves;
    };
    // The three lookups fall back differently. In hard mode the params come from <hard>, or else
    // from the root itself, never from <normal>. Plain <units> wins even in hard mode, and
    // <units_hard> counts only when it stands alone. Waves are the other way round: hard mode
    // prefers <waves_hard> and falls back to <waves>.
    const Case cases[] = {
        {R"(<map id="root"><normal id="n"/><hard id="h"/></map>)", GameMode::hard, "h", "", ""},
        {R"(<map id="root"><normal id="n"/></map>)", GameMode::hard, "root", "", ""},
        {R"(<map id="root"><units id="u"/><units_hard id="uh"/></map>)", GameMode::normal, "root", "u", ""},
        {R"(<map id="root"><units id="u"/><units_hard id="uh"/></map>)", GameMode::hard, "root", "u", ""},
        {R"(<map id="root"><units_hard id="uh"/></map>)", GameMode::normal, "root", "", ""},
        {R"(<map id="root"><units_hard id="uh"/></map>)", GameMode::hard, "root", "uh", ""},
        {R"(<map id="root"><waves id="w"/><waves_hard id="wh"/></map>)", GameMode::normal, "root", "", "w"},
        {R"(<map id="root"><waves id="w"/><waves_hard id="wh"/></map>)", GameMode::hard, "root", "", "wh"},
        {R"(<map id="root"><waves id="w"/></map>)", GameMode::hard, "root", "", "w"},
    };
    for (const Case& c : cases) {
        const pugi::xml_node root = parse(c.xml);
        const int mode = static_cast<int>(c.mode);
        // An element that was not found is a null node, whose attributes read as "", so an empty
        // string in the table means no element.
        EXPECT_STREQ(levelParamsElement(root, c.mode).attribute("id").as_string(), c.params) << c.xml << mode;
        EXPECT_STREQ(levelUnitsElement(root, c.mode).attribute("id").as_string(), c.units) << c.xml << mode;
        EXPECT_STREQ(levelWavesElement(root, c.mode).attribute("id").as_string(), c.waves) << c.xml << mode;
    }
}

TEST_F(LevelFileTest, ParamsAndTheirDefaults)
{
    LevelParams none = readLevelParams(parse("<normal/>"));
    EXPECT_EQ(none.startScore, 0);
    EXPECT_EQ(none.healths, 0);
    EXPECT_FLOAT_EQ(none.rate, 1.f);
    EXPECT_FLOAT_EQ(none.waveCooldown, 20.f);
    EXPECT_TRUE(none.excludedTowers.empty());

    LevelParams all = readLevelParams(parse(
        R"(<normal startscore="300" healths="20" star1="5" star2="10" star3="18" exclude="mortar,,scorp" rate="1.5"/>)"));
    EXPECT_EQ(all.startScore, 300);
    EXPECT_EQ(all.healths, 20);
    EXPECT_EQ(all.star1, 5);
    EXPECT_EQ(all.star2, 10);
    EXPECT_EQ(all.star3, 18);
    // The list is split at commas and empty pieces are dropped, so "mortar,,scorp" gives two
    // names, not three.
    EXPECT_EQ(all.excludedTowers, (std::vector<std::string>{"mortar", "scorp"}));
    EXPECT_FLOAT_EQ(all.rate, 1.5f);
}

TEST_F(LevelFileTest, RoutesByIndexWithRevertAndDuplicates)
{
    // The names come as 3, 1, 2, 2 to show that the result is sorted by number, not by place in
    // the file, and that a repeated number is logged and adds no entry.
    const auto routes = readRoutes(parse(R"(<routes>
        <route name="3" type="sky"><main><point x="3" y="0"/></main></route>
        <route name="1" type="sea" revert="yes">
          <main><point x="1"/><point x="2"/><point x="3"/></main>
          <left><point x="10"/><point x="20"/></left>
        </route>
        <route name="2" type="lava"><main><point x="5" y="6" trigger="1" radius="50" message="event:boo" dynamic="true"/></main></route>
        <route name="2" type="sky"/>
      </routes>)"));
    ASSERT_EQ(routes.size(), 3u);
    std::vector<int> order;
    for (const auto& [index, route] : routes)
        order.push_back(index);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(logs.contains("duplicate routes by index. index[2]"));

    const TripleRoute& reverted = routes.at(1);
    EXPECT_EQ(reverted.layer, UnitLayer::sea);
    ASSERT_EQ(reverted.main.size(), 3u);
    // Each lane is reversed by itself: main 1, 2, 3 becomes 3, 2, 1 and left 10, 20 becomes 20,
    // 10.
    EXPECT_FLOAT_EQ(reverted.main[0].position.x, 3);
    EXPECT_FLOAT_EQ(reverted.main[2].position.x, 1);
    ASSERT_EQ(reverted.left.size(), 2u);
    EXPECT_FLOAT_EQ(reverted.left[0].position.x, 20);
    EXPECT_TRUE(reverted.right.empty());

    // The first route named 2 is the one kept: it has a point, while the later one is a sky route
    // without any. Its type "lava" reads as earth.
    const TripleRoute& kept = routes.at(2);
    EXPECT_EQ(kept.layer, UnitLayer::earth);
    ASSERT_EQ(kept.main.size(), 1u);
    const RoutePoint& point = kept.main[0];
    EXPECT_EQ(point.triggerCount, 1);
    EXPECT_FLOAT_EQ(point.triggerRadius, 50);
    EXPECT_EQ(point.message, "event:boo");
    EXPECT_TRUE(point.isDynamic());
    EXPECT_EQ(routes.at(3).layer, UnitLayer::sky);
}

TEST_F(LevelFileTest, TowerPlaces)
{
    const auto places = readTowerPlaces(parse(R"(<towerplaces>
        <place x="100" y="200" active="yes" radius="1.2" name="first"/>
        <place/>
      </towerplaces>)"));
    // A bare <place/> still takes its slot, inactive and with radius 1.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_FLOAT_EQ(places[0].position.x, 100);
    EXPECT_FLOAT_EQ(places[0].position.y, 200);
    EXPECT_TRUE(places[0].active);
    EXPECT_FLOAT_EQ(places[0].radius, 1.2f);
    EXPECT_EQ(places[0].name, "first");
    EXPECT_FALSE(places[1].active);
    EXPECT_FLOAT_EQ(places[1].radius, 1.f);
}

// A figure past any map (one that overflows a float, or is no number) would turn every
// step computed from it into infinity or nothing.
TEST_F(LevelFileTest, PositionsOffAnyMapAreReadAsZero)
{
    const auto places = readTowerPlaces(parse(R"(<towerplaces>
        <place x="1e60" y="200"/>
        <place x="-nan" y="-3e7"/>
        <place x="999999" y="-999999"/>
      </towerplaces>)"));
    ASSERT_EQ(places.size(), 3u);
    // Each coordinate is judged alone: 1e60 becomes 0 while the 200 beside it stays. The limit
    // lies between 999999, which passes, and 3e7, which does not.
    EXPECT_EQ(places[0].position, engine::Vec2(0, 200));
    EXPECT_EQ(places[1].position, engine::Vec2(0, 0));
    EXPECT_EQ(places[2].position, engine::Vec2(999999, -999999));
    // The message quotes the figure as it is written in the XML, which the stored 0 could no
    // longer tell.
    EXPECT_TRUE(logs.contains("level file: the place at (1e60, 200) is off any map; read as 0"));
}

} // namespace
