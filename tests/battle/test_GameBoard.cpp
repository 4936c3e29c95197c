/*
 * Plays small levels on a game board and checks what comes of them: routes, money, lives, targets,
 * kills, waves, bonus items and the finish. A level comes from a numbered file or an XML string,
 * and a recording layer keeps what the board tells it, such as wave calls, popups and the final
 * result. Fights start with a call of the first wave after a couple of frames; stepping frames
 * then moves the battle on. Money, user data and the wave generator are shared by the boards, so a
 * test that plays several boards on the scene clears the old one before the next loads.
 */
#include "tests/battle/BoardFixture.h"

#include "progress/model/Collection.h"
#include "services/Analytics.h"
#include "services/GameServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace board_test;
using sw_test::kFrame;

namespace {

// The rest goes beside the normal element, not into it: params "healths="5"" and a waves element
// give a map with two children, normal and waves. Both strings are pasted in as they are, so they
// must already be valid XML.
std::string level(const std::string& params, const std::string& rest)
{
    return "<map><normal " + params + "/>" + rest + "</map>";
}

// A board of its own on the fixture's scene, for a case of a table that must
// not meet the units of the others.
class OwnBoard {
public:
    // EXPECT_TRUE is used since a fatal gtest assertion returns from its function and cannot stand
    // in a constructor. The loading goes on after a failed parse, with the failure already
    // reported.
    OwnBoard(engine::Scene* scene, const std::string& xml) : m_layer(engine::make_intrusive<RecordingLayer>())
    {
        scene->addChild(m_layer.get());
        EXPECT_TRUE(m_doc.load_string(xml.c_str())) << xml;
        board().loadLevel(100, GameMode::normal, m_doc.document_element(), "test map");
    }
    // The scene got the layer as a child in the constructor, so dropping m_layer alone would leave
    // the board there to be stepped along with the boards of later cases.
    ~OwnBoard() { m_layer->removeFromParent(); }
    OwnBoard(const OwnBoard&) = delete;
    OwnBoard& operator=(const OwnBoard&) = delete;

    GameBoard& board() { return m_layer->getGameBoard(); }
    [[nodiscard]] engine::Size area() const { return m_layer->getGameArea(); }

private:
    IntrusivePtr<RecordingLayer> m_layer;
    // pugi nodes are only handles into their document. Keeping the document here lets the nodes
    // given to loadLevel stay valid for as long as the board lives.
    pugi::xml_document m_doc;
};

// The level has one tower and no routes, so creeps must be created with a route of their own. The
// text in more lands inside the unit element as further attributes, for example maxtargets="2".
std::string towerAt(Vec2 at, const std::string& more = "")
{
    return level(R"(healths="5")", "<units><unit name=\"b_tower\" x=\"" + std::to_string(at.x) + "\" y=\"" +
                                       std::to_string(at.y) + "\" " + more + "/></units>");
}

} // namespace

TEST_F(BoardTest, LoadsTheLevelFile)
{
    board().loadLevel(900, GameMode::normal);
    EXPECT_EQ(money(kScoreSilver), 100);
    EXPECT_EQ(money(kScoreHealth), 5);
    EXPECT_EQ(board().getFinishParams().livesAtStart, 5);
    EXPECT_EQ(layer->getExcludedTowers(), std::vector<std::string>{"mortar"});
    // The sizes are asserted before the indexing further down, since reading element 0 of an empty
    // vector is undefined and could end the whole run instead of failing this test.
    ASSERT_EQ(layer->getTowerPlaces().size(), 1u);
    EXPECT_EQ(layer->getTowerPlaces()[0].name, "middle");
    EXPECT_TRUE(board().isTowerPlace({510, 300}));
    EXPECT_FALSE(board().isTowerPlace({700, 300}));
    EXPECT_FLOAT_EQ(layer->getWaveCooldown(), 4.f);
    ASSERT_EQ(board().getCreepsRoutes().size(), 1u);
    ASSERT_EQ(countOnField("b_tower"), 1);
    EXPECT_FLOAT_EQ(board().getUnits()[0]->getPosition().x, 500);
    EXPECT_EQ(board().getUnits()[0]->getParent(), layer.get());
    EXPECT_EQ(WaveGenerator::shared().getWavesCount(), 1);
    EXPECT_FALSE(board().isGameStarted());
}

// A level without its file is still loaded section by section, with a log line for the missing
// routes, places and waves. With nothing to play it ends within three frames. The zero stars mean
// a loss: a win without star thresholds would have three.
TEST_F(BoardTest, MissingOrBrokenFileLoadsEmptyAndEnds)
{
    board().loadLevel(999, GameMode::normal);
    EXPECT_TRUE(logs.contains("cannot parce file"));
    EXPECT_TRUE(logs.contains("routesXml Node not found"));
    EXPECT_TRUE(logs.contains("placesXml Node not found"));
    EXPECT_TRUE(logs.contains("wavesXml Node not found"));
    stepFrames(3);
    EXPECT_TRUE(board().getIsGameFinished());
    ASSERT_NE(layer->getFinishParams(), nullptr);
    EXPECT_EQ(layer->getFinishParams()->stars, 0);
}

TEST_F(BoardTest, RoutesAreOrderedByIndex)
{
    // The file order is 3, 1, 2, and the x of a route's only point equals its name. Position i
    // must therefore hold x = i + 1, which fails if the routes stay in file order.
    load(level("", R"(<routes>
        <route name="3"><main><point x="3"/></main></route>
        <route name="1"><main><point x="1"/></main></route>
        <route name="2"><main><point x="2"/></main></route>
      </routes>)"));
    const auto& routes = board().getCreepsRoutes();
    ASSERT_EQ(routes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(routes[i].main[0].position.x, static_cast<float>(i + 1));
}

TEST_F(BoardTest, RateByMode)
{
    // Four levels passed with 3, 3, 2 and 0 stars make the difficulty factor 0.9.
    UserData& user = UserData::shared();
    user.level_setCountPassed(4);
    const int stars[] = {3, 3, 2, 0};
    for (int i = 0; i < 4; ++i)
        user.level_setScoresByIndex(i, 0, stars[i]);
    // The rates in the table are worked out from this factor, so a wrong factor stops the test
    // here rather than failing the cases one after another.
    ASSERT_FLOAT_EQ(Collection::shared().complexityLevel(100), 0.9f);

    struct Case {
        const char* xml;
        GameMode mode;
        float rate;
    };
    // Normal mode multiplies the level's rate by the factor: 1.5 * 0.9 = 1.35, and a level without
    // a rate counts as 1, giving 0.9. Hard mode takes the rate as written, from the hard element
    // if there is one and otherwise from the map itself.
    const Case cases[] = {
        {R"(<map><normal rate="1.5"/></map>)", GameMode::normal, 1.35f},
        {R"(<map rate="1.5"/>)", GameMode::hard, 1.5f},
        {R"(<map><normal rate="1"/><hard rate="1.5"/></map>)", GameMode::hard, 1.5f},
        {R"(<map/>)", GameMode::normal, 0.9f},
    };
    for (const Case& c : cases) {
        // This layer never joins the scene, as only the loading matters here. The rate is read
        // from the shared generator, which the latest loadLevel has set.
        IntrusivePtr<RecordingLayer> fresh = engine::make_intrusive<RecordingLayer>();
        ASSERT_TRUE(doc.load_string(c.xml));
        fresh->getGameBoard().loadLevel(100, c.mode, doc.document_element(), "rate");
        EXPECT_FLOAT_EQ(WaveGenerator::shared().getRate(), c.rate) << c.xml;
    }
}

TEST_F(BoardTest, PaysWithSilverThenGold)
{
    load("<map/>");
    struct Case {
        int silver;
        int gold;
        int price;
        Vec2 at;
        int silverAfter;
        int goldAfter;
        std::vector<std::pair<int, int>> popups;
    };
    // With 30 silver and a price of 70, the silver goes to 0 and the other 40 come from gold, 50 -
    // 40 = 10. With 80 silver the gold is untouched. A payment at {0, 0} takes the same money but
    // shows no popup.
    const Case cases[] = {
        {30, 50, 70, {200, 200}, 0, 10, {{-30, -40}}},
        {80, 50, 70, {200, 200}, 10, 50, {{-70, 0}}},
        {30, 50, 70, {0, 0}, 0, 10, {}},
    };
    for (const Case& c : cases) {
        ScoreCounter::shared().setMoney(kScoreSilver, c.silver, false);
        ScoreCounter::shared().setMoney(kScoreGold, c.gold, true);
        // The fixture's layer serves the whole table and its list of popups only grows, so without
        // this the second case would also see the popup of the first.
        layer->money.clear();
        EXPECT_EQ(board().getMoneyLevel(), c.silver + c.gold);
        board().subMoneyLevel(c.price, c.at);
        EXPECT_EQ(money(kScoreSilver), c.silverAfter);
        EXPECT_EQ(money(kScoreGold), c.goldAfter);
        std::vector<std::pair<int, int>> popups;
        for (const auto& m : layer->money)
            popups.emplace_back(m.silver, m.gold);
        EXPECT_EQ(popups, c.popups);
        // Gold outlives the level: a player who pays with it and quits at once
        // must not find it back on the next launch.
        __userdata::reset();
        // Emptying the counter drops the amounts held in memory, so the gold read on the next line
        // has to come from what was stored.
        ScoreCounter::shared().clear();
        EXPECT_EQ(money(kScoreGold), c.goldAfter) << "stored after paying " << c.price;
    }
}

TEST_F(BoardTest, StarsFromLivesAndNothingForALoss)
{
    struct Case {
        const char* params;
        int lives;
        int stars;
        int lastResult;
    };
    // The thresholds are the lives needed for a star: 5 lives reach 3 and 5 but not 7, so two
    // stars. Two lives are below the first threshold, yet the level is won, and lastgameresult is
    // 2 with no stars. Only 0 lives give the result 1, a loss.
    const Case cases[] = {
        {R"(star1="3" star2="5" star3="7")", 5, 2, 2},
        {R"(star1="3" star2="5" star3="7")", 7, 3, 2},
        {R"(star1="3" star2="5" star3="7")", 2, 0, 2},
        {R"(star1="3" star2="5" star3="7")", 0, 0, 1},
        // Without thresholds every win has three stars, and a loss still none.
        {"", 1, 3, 2},
        {"", 0, 0, 1},
    };
    for (const Case& c : cases) {
        IntrusivePtr<RecordingLayer> fresh = engine::make_intrusive<RecordingLayer>();
        ASSERT_TRUE(doc.load_string(level(c.params, "").c_str()));
        GameBoard& b = fresh->getGameBoard();
        b.loadLevel(100, GameMode::normal, doc.document_element(), "stars");
        // The lives are set after loadLevel because loading gives the board its own starting
        // lives, which would replace a value set earlier.
        ScoreCounter::shared().setMoney(kScoreHealth, c.lives, false);
        b.onFinishGame();
        ASSERT_NE(fresh->getFinishParams(), nullptr);
        EXPECT_EQ(fresh->getFinishParams()->stars, c.stars) << c.params << " lives " << c.lives;
        EXPECT_EQ(fresh->getFinishParams()->livesLeft, c.lives);
        EXPECT_EQ(UserData::shared().get<int>("lastgameresult", 0), c.lastResult);
        // Only wins are checked. The cases share level 100, which the first three have already
        // won, so its being complete says nothing about a later loss.
        if (c.lastResult == 2) {
            EXPECT_TRUE(UserData::shared().level_isComplite(100));
        }
    }
}

TEST_F(BoardTest, ASecondFinishChangesNothing)
{
    load(level(R"(healths="3")", ""));
    board().onFinishGame();
    // The lives change between the two calls so that a second finish would show: had it been
    // worked out again, livesLeft would be 0 and not 3.
    ScoreCounter::shared().setMoney(kScoreHealth, 0, false);
    board().onFinishGame();
    EXPECT_EQ(layer->getFinishParams()->livesLeft, 3);
}

// A restart clears the old board, then loads the next while the old one may still be held.
TEST_F(BoardTest, ARestartKeepsTheNextBoardsLevelWhenTheOldBoardGoesLater)
{
    const std::string wave = R"(<wave name="b_creep" count="1" healthrate="1"/>)";
    // Two waves here against one in the next level: the number of waves tells whose level the
    // shared generator is holding.
    load(level(R"(healths="5")", std::string(kOneRoute) + "<waves>" + wave + wave + "</waves>"));
    stepFrames(2);

    // The old board must give up the waves before the next one loads, as there is only one
    // generator. Done after the load, it would be clearing waves that belong to the new board.
    board().clear();
    IntrusivePtr<RecordingLayer> next = engine::make_intrusive<RecordingLayer>();
    scene->addChild(next.get());
    pugi::xml_document nextDoc;
    ASSERT_TRUE(nextDoc.load_string(level(R"(healths="5")", std::string(kOneRoute) + "<waves>" + wave + "</waves>").c_str()));
    next->getGameBoard().loadLevel(101, GameMode::normal, nextDoc.document_element(), "next");
    EXPECT_EQ(WaveGenerator::shared().getWavesCount(), 1);

    // The exchange puts the new layer where board() and callWave() look for it and leaves the old
    // one in a local, which is then taken off the scene and released. The old board's end thus
    // comes after the new level has loaded, the order this test is about.
    IntrusivePtr<RecordingLayer> old = std::exchange(layer, next);
    old->removeFromParent();
    old.reset();
    // A board that goes must not unhook a handler that is no longer its own. If it did, the wave
    // called below would have no board to put its creep on.
    EXPECT_EQ(WaveGenerator::shared().getHandler(), &board());
    ASSERT_EQ(WaveGenerator::shared().getWaves().size(), 1u);
    stepFrames(2);
    callWave();
    stepFrames(3);
    EXPECT_EQ(countOnField("b_creep"), 1);
}

TEST_F(BoardTest, BaseUnitBringsLivesAndShowsDamage)
{
    load(level(R"(healths="2")", R"(<units><unit name="b_base" x="50" y="50"/></units>)"));
    // The level gives 2 lives and the base adds 3. The base is reached through getBaseUnit() and
    // is not among the units on the field.
    EXPECT_EQ(money(kScoreHealth), 5);
    EXPECT_NE(board().getBaseUnit(), nullptr);
    EXPECT_EQ(countOnField("b_base"), 0);
    // Loading can already have raised events, so the list is emptied to leave just those of the
    // damage below. One damage raises two: a general one, and one whose name ends in the lives
    // left, here 4.
    events.clear();
    board().onPlayerDamaged(1);
    EXPECT_EQ(money(kScoreHealth), 4);
    EXPECT_EQ(events, (std::vector<std::string>{"on_leveldamage", "on_leveldamage_4"}));
    // Only one of the two calls comes from the damage above; the other was made while the level
    // loaded and the base changed the lives.
    EXPECT_EQ(layer->playerDamaged, 2);
}

TEST_F(BoardTest, TowerKillsAWaveAndTheBountyIsPaid)
{
    board().loadLevel(900, GameMode::normal);
    stepFrames(2);
    callWave();
    stepSeconds(6);
    // Three creeps at 7 silver on top of the 100 at the start make 121. The sum earned by kills
    // leaves out the starting money and is 21.
    EXPECT_EQ(money(kScoreSilver), 100 + 3 * 7);
    EXPECT_EQ(money(kScoreHealth), 5);
    EXPECT_EQ(board().getFinishParams().scoresEarnedByKills, 21);
    EXPECT_EQ(countOnField("b_creep"), 0);
    EXPECT_TRUE(board().getDyingUnits().empty());
    ASSERT_NE(layer->getFinishParams(), nullptr);
    EXPECT_EQ(layer->getFinishParams()->stars, 3);
    // Only the tower is left in the objects layer.
    EXPECT_EQ(layer->getChildrenCount(), 1u);
}

TEST_F(BoardTest, CreepReachingTheEndTakesItsLifeCost)
{
    load(level(R"(healths="5" star1="1" star2="3" star3="5")", std::string(kOneRoute) + R"(
        <waves><wave name="b_creep" count="3" delay="0.2" healthrate="1"/></waves>)"));
    stepFrames(2);
    callWave();
    stepSeconds(2);
    // After two seconds the creeps are out but none has arrived, so the lives must be whole. This
    // shows that a life is taken at the end of the route and not when a creep appears.
    EXPECT_EQ(money(kScoreHealth), 5);
    stepSeconds(4);
    EXPECT_EQ(money(kScoreHealth), 2);
    EXPECT_EQ(layer->playerDamaged, 3);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    ASSERT_NE(layer->getFinishParams(), nullptr);
    // Three creeps at one life apiece leave 5 - 3 = 2 lives. That reaches star1 at 1 but not star2
    // at 3.
    EXPECT_EQ(layer->getFinishParams()->stars, 1);
}

TEST_F(BoardTest, NothingMovesBeforeTheFirstWave)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(
        <units><unit name="b_creep" routeindex="0"/><unit name="b_tower" x="10" y="10" delay="1"/></units>
        <waves><wave name="b_creep" count="1" healthrate="1"/></waves>)"));
    ASSERT_EQ(countOnField("b_creep"), 1);
    const Vec2 start = board().getUnits()[0]->getPosition();
    // Two seconds is longer than the tower's delay of 1, so a delay that ran before the first wave
    // would have put the tower on the field by now. It must still wait among the preloaded units.
    stepSeconds(2);
    EXPECT_EQ(board().getUnits()[0]->getPosition(), start);
    EXPECT_EQ(board().getPreloadedUnits().size(), 1u);
    EXPECT_EQ(countOnField("b_tower"), 0);

    callWave();
    stepSeconds(0.5f);
    EXPECT_GT(board().getUnits()[0]->getPosition().x, start.x);
    EXPECT_EQ(countOnField("b_tower"), 0);
    // The delay counts from the wave call: after 0.5 seconds the tower is still missing, and after
    // 0.5 + 0.6 = 1.1 it has come.
    stepSeconds(0.6f);
    EXPECT_EQ(countOnField("b_tower"), 1);
}

TEST_F(BoardTest, WaveCalledEarlyPaysTheBonus)
{
    load(level(R"(healths="5" startscore="0" wave_cooldown="100")", std::string(kOneRoute) + R"(
        <waves defaultdelayonewave="10">
          <wave name="b_creep" count="1" healthrate="1"/>
          <wave name="b_creep" count="1" healthrate="1"/>
          <wave name="b_creep" count="1" healthrate="1"/>
        </waves>)"));
    EXPECT_EQ(layer->getMaxScoreForStartWave(), 40);
    stepFrames(2);
    ASSERT_EQ(layer->getWaveCalls().size(), 1u);
    EXPECT_FLOAT_EQ(layer->getWaveCalls()[0].delay, 0);
    // The first wave waits for the player and pays nothing.
    stepSeconds(30);
    EXPECT_EQ(WaveGenerator::shared().getWaveIndex(), 0);
    callWave();
    EXPECT_EQ(money(kScoreSilver), 0);

    // The second is announced once the first has let out its creep.
    stepFrames(3);
    ASSERT_EQ(layer->getWaveCalls().size(), 1u);
    // The 10 comes from defaultdelayonewave on the waves element, which here takes precedence over
    // the wave_cooldown of 100.
    EXPECT_FLOAT_EQ(layer->getWaveCalls()[0].delay, 10);
    while (layer->getWaveCalls()[0].elapsed < 2.5f)
        stepFrames(1);
    // At 2.5 of 10 seconds a quarter of the bonus is gone, 40 - 10 = 30. The loop above stops at
    // the first frame at or past 2.5, so elapsed is slightly more, the bonus slightly under 30,
    // and the whole number is 29.
    const int expected = ObjectsLayer::earlyCallBonus(40, layer->getWaveCalls()[0].elapsed, 10);
    EXPECT_EQ(expected, 29);
    EXPECT_EQ(ObjectsLayer::earlyCallBonus(40, 2.5f, 10), 30);
    callWave();
    EXPECT_EQ(money(kScoreSilver), expected);
    ASSERT_EQ(layer->money.size(), 1u);
    EXPECT_EQ(layer->money[0].silver, expected);
    EXPECT_FALSE(layer->money[0].onMap);
    stepFrames(2);
    EXPECT_EQ(WaveGenerator::shared().getWaveIndex(), 2);

    // The third shows at once when the field is clear of creeps, and calls
    // itself when its countdown runs out, paying nothing.
    stepFrames(3);
    ASSERT_EQ(layer->getWaveCalls().size(), 1u);
    EXPECT_FALSE(layer->getWaveCalls()[0].isShown());
    // The call exists but stays hidden while creeps are on the field. The loop waits for the last
    // of them to go, and the frame after it lets the board notice the empty field.
    while (countOnField("b_creep") > 0)
        stepFrames(1);
    stepFrames(1);
    ASSERT_EQ(layer->getWaveCalls().size(), 1u);
    EXPECT_TRUE(layer->getWaveCalls()[0].isShown());
    // Elapsed is already at the full delay, so there is no bonus left to earn, while the countdown
    // still has to run. They are separate clocks: the first decides the pay, the second the moment
    // the wave starts by itself.
    EXPECT_GE(layer->getWaveCalls()[0].elapsed, 10.f);
    EXPECT_LT(layer->getWaveCalls()[0].countdown, 9.f);
    stepSeconds(10.2f);
    EXPECT_EQ(WaveGenerator::shared().getWaveIndex(), 3);
    EXPECT_EQ(money(kScoreSilver), expected);
}

TEST_F(BoardTest, TowerKeepsItsTargetWhileInRange)
{
    load(level(R"(healths="5")", R"(<units><unit name="b_tower" x="500" y="400"/></units>)"));
    GameBoard& b = board();
    // The creeps get a position and a one-point route of their own, since this level has no
    // routes. No frame is stepped in this test; the targets change only where
    // refreshTargetsForTowers is called.
    const auto far = b.createCreep("b_creep", Route{RoutePoint(Vec2{700, 400})}, {700, 400}, 1, 100);
    ASSERT_TRUE(far);
    // The tower takes the far creep before the nearer one exists, so the next refresh has a held
    // target to keep or to swap.
    b.refreshTargetsForTowers();
    const auto near = b.createCreep("b_creep", Route{RoutePoint(Vec2{520, 400})}, {520, 400}, 1, 100);
    // Inside the map, but within 5 of its edge.
    const auto edge = b.createCreep("b_creep", Route{RoutePoint(Vec2{4, 400})}, {4, 400}, 1, 100);
    b.refreshTargetsForTowers();
    const Unit& tower = *b.getUnits()[0];
    ASSERT_EQ(tower.getTargets().size(), 1u);
    EXPECT_EQ(tower.getTargets()[0], far);
    EXPECT_FALSE(b.checkAvailableTarget(edge.get(), &tower));
    EXPECT_TRUE(b.checkAvailableTarget(near.get(), &tower));
    // Creeps never get targets from the board.
    EXPECT_FALSE(b.checkAvailableTarget(&tower, near.get()));

    // Health 0 makes the held target unfit although it is still in range, and the next refresh
    // moves on to the near creep. The one at the edge is passed over.
    far->setCurrentHealth(0);
    b.refreshTargetsForTowers();
    ASSERT_EQ(tower.getTargets().size(), 1u);
    EXPECT_EQ(tower.getTargets()[0], near);
}

// A tower takes new targets in the order the creeps came onto the field, which
// is mostly the one leading: neither the newest nor the nearest.
TEST_F(BoardTest, NewTargetsAreTakenInTheOrderTheCreepsCame)
{
    struct Case {
        int maxTargets;
        std::vector<float> added; // each creep's x, in the order added; all in range of the tower at 500
        std::vector<float> taken;
    };
    // The third case rules out the other orders at once: 520 is both the nearest and the newest
    // and 780 the farthest, yet 650 is taken because it came first. With two targets the list
    // keeps the order of arrival too, 780 before 520.
    const Case cases[] = {
        {1, {520, 650, 780}, {520}},
        {1, {780, 650, 520}, {780}},
        {1, {650, 780, 520}, {650}},
        {2, {780, 520, 650}, {780, 520}},
        {2, {650, 520}, {650, 520}},
    };
    for (const Case& c : cases) {
        OwnBoard own(scene, towerAt({500, 400}, "maxtargets=\"" + std::to_string(c.maxTargets) + "\""));
        GameBoard& b = own.board();
        for (float x : c.added)
            ASSERT_TRUE(b.createCreep("b_creep", Route{RoutePoint(Vec2{x, 400})}, {x, 400}, 1, 100));
        b.refreshTargetsForTowers();
        std::vector<float> taken;
        // The tower is unit 0 because the level put it on the board before the creeps were added.
        for (const auto& target : b.getUnits()[0]->getTargets())
            taken.push_back(target->getPosition().x);
        EXPECT_EQ(taken, c.taken) << "max targets " << c.maxTargets << ", first added at " << c.added[0];
    }
}

// A creep walking in from outside the map is in a tower's range at the edge,
// but cannot be shot until it is more than 5 inside; one that steps back into
// that margin is let go.
TEST_F(BoardTest, CreepsWithinFiveOfTheMapEdgeAreNoTargets)
{
    const engine::Size area = layer->getGameArea();
    struct Edge {
        const char* name;
        Vec2 at;     // where the edge crosses the middle of the map
        Vec2 inward; // unit step into the map
    };
    const Edge edges[] = {
        {"left", {0, area.height / 2}, {1, 0}},
        {"right", {area.width, area.height / 2}, {-1, 0}},
        {"bottom", {area.width / 2, 0}, {0, 1}},
        {"top", {area.width / 2, area.height}, {0, -1}},
    };
    struct Inset {
        float depth;
        bool target;
    };
    // The limit itself is outside: a creep exactly 5 in is no target. On the left edge a depth of
    // 6 means x = 6.
    const Inset insets[] = {{4, false}, {5, false}, {6, true}};
    for (const Edge& e : edges) {
        for (const Inset& in : insets) {
            SCOPED_TRACE(std::string(e.name) + " edge, " + std::to_string(in.depth) + " inside");
            // The tower stands 50 inside the same edge, close enough to have the creeps at depths
            // 4 to 6 in range. A missing target is then due to the margin and not to the distance.
            OwnBoard own(scene, towerAt(e.at + e.inward * 50.f));
            // The edges were worked out from the fixture's layer, so they fit this board only if
            // both areas are equal.
            ASSERT_EQ(own.area(), area);
            GameBoard& b = own.board();
            const Vec2 p = e.at + e.inward * in.depth;
            const auto creep = b.createCreep("b_creep", Route{RoutePoint(p)}, p, 1, 100);
            ASSERT_TRUE(creep);
            b.refreshTargetsForTowers();
            const Unit& tower = *b.getUnits()[0];
            ASSERT_EQ(tower.getTargets().size(), in.target ? 1u : 0u);
            // Only a target that was taken can be let go, so the step back to depth 4 applies to
            // the case of depth 6 alone.
            if (!in.target)
                continue;
            creep->setPosition(e.at + e.inward * 4.f);
            b.refreshTargetsForTowers();
            EXPECT_TRUE(tower.getTargets().empty()) << "kept after stepping back into the margin";
        }
    }
}

TEST_F(BoardTest, RandomRouteChoice)
{
    load(level("", R"(<routes>
        <route name="0"><main><point x="0"/></main><left><point x="1"/></left><right><point x="2"/></right></route>
        <route name="1" type="sky"><main><point x="10"/></main></route>
        <route name="2"><main><point x="20"/></main></route>
      </routes>)"));
    struct Case {
        UnitLayer layer;
        int index;
        RouteSubType lane;
        float x;
    };
    // The x values 0, 1, 2, 10 and 20 differ, so the first point tells which lane came back. An
    // index naming a route of the right layer picks that route. Otherwise it is wrapped over the
    // routes of the layer: earth index 1 names the sky route, the earth routes are 0 and 2, and 1
    // % 2 = 1 picks route 2.
    const Case cases[] = {
        {UnitLayer::earth, 0, RouteSubType::left, 1},
        {UnitLayer::earth, 0, RouteSubType::right, 2},
        {UnitLayer::earth, 2, RouteSubType::main, 20},
        // Route 1 is of another layer: the earth routes take turns, 5 % 2 = 1.
        {UnitLayer::earth, 5, RouteSubType::main, 20},
        {UnitLayer::earth, 1, RouteSubType::main, 20},
        {UnitLayer::sky, 0, RouteSubType::main, 10},
        // A side lane the route lacks is walked on its main lane.
        {UnitLayer::sky, 1, RouteSubType::left, 10},
        {UnitLayer::earth, 2, RouteSubType::right, 20},
    };
    for (const Case& c : cases) {
        const auto lane = board().getRandomRoute(c.layer, c.index, c.lane);
        ASSERT_TRUE(lane && !lane->empty());
        EXPECT_FLOAT_EQ(lane->front().position.x, c.x) << c.index << " " << static_cast<int>(c.lane);
    }
    // One draw could happen to hit the main lane, so it is repeated. The sky route has no side
    // lanes, and a draw of left or right must still come back with a usable lane.
    for (int i = 0; i < 20; ++i) {
        const auto lane = board().getRandomRoute(UnitLayer::sky, 1, RouteSubType::random);
        ASSERT_TRUE(lane && !lane->empty());
    }
    // With no route of the layer at all there is nothing to fall back on, and the result is empty.
    // Callers have to test it before use.
    EXPECT_FALSE(board().getRandomRoute(UnitLayer::sea, 0, RouteSubType::main));
}

TEST_F(BoardTest, CreepWithoutARouteOfItsLayerIsNotCreated)
{
    load(level(R"(healths="5")", std::string(kOneRoute)));
    EXPECT_FALSE(board().createCreep("b_flyer", RouteSubType::main, 0, 1, 1));
    EXPECT_TRUE(logs.contains("creep [b_flyer] not created: no route of layer [sky]"));
    EXPECT_TRUE(logs.contains("test map"));
    // A name without a unit behind it is refused as well. The list checked below shows that the
    // layer hears only of the creep that was really made, not of the two refusals.
    EXPECT_FALSE(board().createCreep("b_nothing", RouteSubType::main, 0, 1, 1));
    EXPECT_TRUE(board().getUnits().empty());
    EXPECT_TRUE(board().createCreep("b_creep", RouteSubType::main, 0, 1, 1));
    EXPECT_EQ(layer->created, std::vector<std::string>{"b_creep"});
}

TEST_F(BoardTest, AWaveCreepWithoutAFileIsToldAsTheLevelOpensOnce)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<waves>
        <wave name="b_creep" count="1" healthrate="1"/>
        <wave healthrate="1"><creep name="b_gone"/><creep name="b_gone"/></wave>
        <wave name="b_gone" count="2" healthrate="1"/></waves>)"));
    const auto lines = logs.lines();
    // The missing creep is named twice in wave 2 and once in wave 3, yet it may be logged only
    // once. The line names the first wave that has it, with waves counted from 1.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("[b_gone], whose file [ini/units/b_gone.xml] is missing") != std::string::npos;
                            }),
              1);
    EXPECT_TRUE(logs.contains("level [test map]: wave 2 names the creep [b_gone]"));
    EXPECT_FALSE(logs.contains("[b_creep], whose file"));
}

TEST_F(BoardTest, LevelsThatHaveNothingToPlayFinish)
{
    struct Case {
        const char* name;
        std::string waves;
    };
    const Case cases[] = {
        {"no waves element", ""},
        {"no waves", "<waves/>"},
        {"an empty wave", "<waves><wave/></waves>"},
        {"unknown creeps", R"(<waves><wave name="b_nothing" count="2"/></waves>)"},
        {"creeps without a route", R"(<waves><wave name="b_flyer" count="2"/></waves>)"},
        {"an unreadable template", R"(<waves><wave template="ini/waves/none.xml"/></waves>)"},
    };
    for (const Case& c : cases) {
        IntrusivePtr<RecordingLayer> fresh = engine::make_intrusive<RecordingLayer>();
        scene->addChild(fresh.get());
        ASSERT_TRUE(doc.load_string(level(R"(healths="3")", std::string(kOneRoute) + c.waves).c_str()));
        fresh->getGameBoard().loadLevel(100, GameMode::normal, doc.document_element(), c.name);
        // The first wave waits for the player, so a level with an empty or unusable wave ends only
        // if that wave is called. The loop calls whatever is announced and gives up after 10
        // frames, which the assertion below then reports.
        for (int frame = 0; frame < 10 && !fresh->getFinishParams(); ++frame) {
            stepFrames(1);
            if (!fresh->getWaveCalls().empty())
                fresh->startWave(0);
        }
        ASSERT_NE(fresh->getFinishParams(), nullptr) << c.name;
        EXPECT_EQ(fresh->getFinishParams()->livesLeft, 3) << c.name;
        // As a restart does: the old board gives the waves back before the next level loads.
        fresh->getGameBoard().clear();
        fresh->removeFromParent();
    }
}

TEST_F(BoardTest, HardModePlaysItsOwnWaves)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(
        <waves><wave name="b_creep" count="1"/></waves>
        <waves_hard><wave name="b_creep" count="1"/><wave name="b_creep" count="2"/></waves_hard>)"),
         GameMode::hard);
    // The two wave lists differ in length, 1 and 2, so the count alone tells that waves_hard was
    // taken.
    EXPECT_EQ(WaveGenerator::shared().getWavesCount(), 2);
}

TEST_F(BoardTest, BulletsKillForTheirTowerAndLeaveTheField)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<units><unit name="b_gunner" x="500" y="450"/></units>
        <waves><wave name="b_creep" count="2" delay="0.5" score="5" healthrate="1"/></waves>)"));
    stepFrames(2);
    callWave();
    bool sawBullet = false;
    // Bullets come and go within the six seconds, so the field is looked at after each frame; a
    // look at the end would find none either way.
    for (int frame = 0; frame < 6 * 60; ++frame) {
        stepFrames(1);
        sawBullet = sawBullet || countOnField("b_bullet") > 0;
    }
    EXPECT_TRUE(sawBullet);
    // Two creeps at 5 silver make 10, with no starting money in this level. Full lives below show
    // that neither creep slipped through.
    EXPECT_EQ(money(kScoreSilver), 10);
    EXPECT_EQ(money(kScoreHealth), 5);
    // Two creeps killed; the bullets that killed them are no kills of their own.
    EXPECT_EQ(progress("kills"), 2);
    EXPECT_EQ(countOnField("b_bullet"), 0);
    EXPECT_TRUE(board().getDyingUnits().empty());
    EXPECT_EQ(layer->getChildrenCount(), 1u);
}

TEST_F(BoardTest, AUnitEndingItsOwnDeathLeavesTheField)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<units><unit name="b_bomb" x="300" y="300"/></units>
        <waves><wave name="b_creep" count="1" healthrate="1"/></waves>)"));
    stepFrames(2);
    // Units stand still until the first wave is called, so the battle has to be running before the
    // bomb's death can play out.
    callWave();
    stepFrames(2);
    // The pointer keeps the bomb alive after the board has let go of it, so its parent can still
    // be asked for below.
    const IntrusivePtr<Unit> bomb = board().getUnitByName("b_bomb");
    ASSERT_TRUE(bomb);
    bomb->die();
    stepFrames(3);
    EXPECT_FALSE(board().isOnBoard(bomb.get()));
    EXPECT_EQ(bomb->getParent(), nullptr);
    EXPECT_EQ(countOnField("b_bomb"), 0);
}

TEST_F(BoardTest, AreaDamageScoresAVictimOnceOnTheKillingHit)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<units><unit name="b_bomb" x="300" y="300"/></units>)"));
    GameBoard& b = board();
    const auto near = b.createCreep("b_creep", Route{RoutePoint(Vec2{320, 300})}, {320, 300}, 4, 1);
    const auto far = b.createCreep("b_creep", Route{RoutePoint(Vec2{600, 300})}, {600, 300}, 4, 1);
    const IntrusivePtr<Unit> bomb = b.getUnitByName("b_bomb");
    ASSERT_TRUE(near && far && bomb);
    bomb->runEvent("blast");
    EXPECT_LE(near->getCurrentHealth(), 0);
    EXPECT_FLOAT_EQ(far->getCurrentHealth(), 30);
    // Health 30, no armour, a level-1 attacker: 30 / 2.
    EXPECT_FLOAT_EQ(b.getLevelScores(), 15);
    // No frame has passed, so the dead creep is still on the board and the second blast reaches it
    // again. Scoring each hit on a dead creep would give 30.
    bomb->runEvent("blast");
    EXPECT_FLOAT_EQ(b.getLevelScores(), 15);
    // The blast's reach and side are the event's; the bomb's own are back afterwards.
    EXPECT_FLOAT_EQ(bomb->getRadius(), 1000);
    EXPECT_EQ(bomb->getType(), UnitType::tower);
}

// A kill's points for the level's record: the victim's health and armour over
// the killer's level + 1.
TEST_F(BoardTest, AreaDamageScoreWeighsTheVictimsHealthAndArmourByTheKillersLevel)
{
    struct Case {
        float health;
        float armour;
        unsigned killerLevel;
        float points;
    };
    // Points are (health + armour) / (level + 1): (100 + 20) / 3 = 40, 100 / 3, and (30 + 30) / 1
    // = 60.
    const Case cases[] = {{100, 20, 2, 40}, {100, 0, 2, 100.f / 3}, {30, 30, 0, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.health) + " health, " + std::to_string(c.armour) + " armour, level " +
                     std::to_string(c.killerLevel));
        OwnBoard own(scene, level(R"(healths="5")",
                                  std::string(kOneRoute) + R"(<units><unit name="b_bomb" x="300" y="300"/></units>)"));
        GameBoard& b = own.board();
        const auto victim = b.createCreep("b_creep", Route{RoutePoint(Vec2{320, 300})}, {320, 300}, 4, 1);
        const IntrusivePtr<Unit> bomb = b.getUnitByName("b_bomb");
        ASSERT_TRUE(victim && bomb);
        bomb->setLevel(c.killerLevel);
        victim->setHealth(c.health);
        // With 1 health left the blast is sure to kill, while the points still come from the full
        // health set above. Counting what was left would give far less than 40 in the first case.
        victim->setCurrentHealth(1);
        victim->getEffect().armor = c.armour;
        bomb->runEvent("blast");
        ASSERT_LE(victim->getCurrentHealth(), 0);
        EXPECT_FLOAT_EQ(b.getLevelScores(), c.points);
    }
}

// For level -1 the divisor level + 1 comes to 0, and 30 health over 0 would be infinite. One such
// value would stick in the level's sum, so the score has to stay finite, and here below 1.
TEST_F(BoardTest, AreaDamageScoreStaysFiniteForAnAttackerOfLevelMinusOne)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<units><unit name="b_bomb" x="300" y="300" level="-1"/></units>)"));
    GameBoard& b = board();
    const auto near = b.createCreep("b_creep", Route{RoutePoint(Vec2{320, 300})}, {320, 300}, 4, 1);
    const IntrusivePtr<Unit> bomb = b.getUnitByName("b_bomb");
    ASSERT_TRUE(near && bomb);
    bomb->runEvent("blast");
    ASSERT_LE(near->getCurrentHealth(), 0);
    EXPECT_TRUE(std::isfinite(b.getLevelScores()));
    EXPECT_LT(b.getLevelScores(), 1.f);
}

TEST_F(BoardTest, SectorTest)
{
    load(level("", ""));
    IntrusivePtr<Unit> attacker = Unit::create("ini/units", "b_bomb.xml");
    IntrusivePtr<Unit> target = Unit::create("ini/units", "b_creep.xml");
    ASSERT_TRUE(attacker && target);
    attacker->setDamageBySector(true);
    attacker->setDamageBySectorAngle(45);
    attacker->setPosition(500, 500);
    // The facings used in the table, 0, 30 and 350, are in this list of allowed angles.
    attacker->getMover().setAllowAngles({0, 30, 50, 350});
    attacker->getMover().setAngleThresold(1);
    struct Case {
        unsigned facing;
        float direction;
        bool hit;
    };
    // With a sector angle of 45, facing 0 reaches a target at 30 but not one at 50, and facing 350
    // reaches one at 330.
    const Case cases[] = {{0, 30, true}, {0, 50, false}, {350, 10, false}, {350, 330, true}, {30, 340, false}};
    for (const Case& c : cases) {
        attacker->getMover().setCurrentAngle(c.facing);
        // The two units are on no board and no frames run, so the mover's report to its unit is
        // made by hand after the angle changes.
        attacker->on_mover(attacker->getPosition(), {});
        target->setPosition(attacker->getPosition() + getVectorByDirection(c.direction) * 100.f);
        EXPECT_EQ(GameBoard::checkTargetBySector(target.get(), attacker.get()), c.hit) << c.facing << " " << c.direction;
    }
    // The target still stands where the last case missed it, so a hit now can only come from
    // switching the sector off.
    attacker->setDamageBySector(false);
    EXPECT_TRUE(GameBoard::checkTargetBySector(target.get(), attacker.get()));
}

TEST_F(BoardTest, BattleEvents)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(
        <units><unit name="b_bomb" x="300" y="300"/><unit name="b_carrier" routeindex="0"/></units>
        <waves><wave name="b_creep" count="1" healthrate="1"/></waves>)"));
    stepFrames(2);
    callWave();
    stepFrames(2);
    GameBoard& b = board();
    const IntrusivePtr<Unit> bomb = b.getUnitByName("b_bomb");
    const IntrusivePtr<Unit> carrier = b.getUnitByName("b_carrier");
    ASSERT_TRUE(bomb && carrier);

    bomb->runEvent("hurt");
    // The event takes 2 of the 5 lives but counts as one skipped enemy: skips go by the event, not
    // by the lives lost.
    EXPECT_EQ(money(kScoreHealth), 3);
    EXPECT_EQ(progress("skips"), 1);

    // The carrier halts while it lets out its own wave, then walks on.
    carrier->runEvent("release");
    EXPECT_EQ(carrier->current_state()->get_string_name(), "stop");
    stepSeconds(0.7f);
    // The level's wave brings one creep and the carrier lets out the other two.
    EXPECT_EQ(countOnField("b_creep"), 3);
    EXPECT_EQ(carrier->current_state()->get_string_name(), "move");

    // Killing by name, then the bomb's first target.
    IntrusivePtr<Unit> victim = b.createCreep("b_creep", Route{RoutePoint(Vec2{400, 300})}, {400, 300}, 1, 1);
    // The new name sets this creep apart from the others on the field, so the event that kills by
    // name has just one to find.
    victim->setName("victim");
    bomb->runEvent("kill_named");
    EXPECT_LE(victim->getCurrentHealth(), 0);
    bomb->runEvent("kill_first");
    ASSERT_FALSE(bomb->getTargets().empty());
    EXPECT_LE(bomb->getTargets().front()->getCurrentHealth(), 0);
}

TEST_F(BoardTest, SplitterBecomesTwoCreepsOnItsLane)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<waves><wave name="b_splitter" count="1" score="6" healthrate="2"/></waves>)"));
    stepFrames(2);
    callWave();
    // Half a second of walking takes the splitter away from the start of its lane, so creeps put
    // at the start would stand out. Its position is read before it is killed.
    stepFrames(30);
    const IntrusivePtr<Unit> splitter = board().getUnitByName("b_splitter");
    ASSERT_TRUE(splitter);
    const Vec2 where = splitter->getPosition();
    splitter->setCurrentHealth(0);
    stepFrames(2);
    ASSERT_EQ(countOnField("b_creep"), 2);
    for (const auto& unit : board().getUnits()) {
        if (unit->getName() != "b_creep")
            continue;
        // The two creeps take over the bounty of 6 and the health rate of 2 from the splitter's
        // wave. Their routes must not be empty, or they would have nowhere to walk.
        EXPECT_EQ(unit->getCost(), 6u);
        EXPECT_FLOAT_EQ(unit->getRate(), 2.f);
        EXPECT_LT(unit->getPosition().distance(where), 30.f);
        EXPECT_FALSE(unit->getMover().getRoute().empty());
    }
    // Only the splitter has been paid for so far; the two creeps are still alive and bring their
    // own bounty when killed.
    EXPECT_EQ(money(kScoreSilver), 6);
}

TEST_F(BoardTest, BaseLivesCountNoSkippedEnemies)
{
    load(level(R"(healths="2")", R"(<units><unit name="b_base"/></units>)"));
    EXPECT_EQ(money(kScoreHealth), 5);
    EXPECT_EQ(progress("skips"), 0);

    // A base that takes every life away takes them, not gives them.
    IntrusivePtr<Unit> base = Unit::create("ini/units", "b_base.xml");
    ASSERT_TRUE(base);
    // This is the lowest 32-bit int, whose negation does not fit in an int. The lives have to stop
    // at 0 instead of wrapping round or going below.
    base->getParamCollection().set("levelhealth", "-2147483648");
    board().addUnit(base);
    EXPECT_EQ(money(kScoreHealth), 0);
}

TEST_F(BoardTest, BonusItemsComeNearARouteHalfASecondApart)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<waves><wave name="b_creep" count="1"/></waves>)"));
    stepFrames(2);
    callWave();
    EXPECT_FALSE(board().createBonusItem({500, 480}, "b_mine"));
    EXPECT_EQ(countOnField("b_mine"), 0);

    ASSERT_TRUE(board().createBonusItem({500, 460}, "b_mine"));
    // Creating the item also publishes its radius as a macro under the item's name.
    EXPECT_EQ(xmlLoader::macros::get("b_mine_radiusforcreate"), "100");
    EXPECT_EQ(countOnField("b_mine"), 1);
    // The first item comes at once and the others half a second apart: one after 0.45 seconds, two
    // after 0.55, three after 1.05.
    stepSeconds(0.45f);
    EXPECT_EQ(countOnField("b_mine"), 1);
    stepSeconds(0.1f);
    EXPECT_EQ(countOnField("b_mine"), 2);
    stepSeconds(0.5f);
    EXPECT_EQ(countOnField("b_mine"), 3);
    for (const auto& unit : board().getUnits()) {
        if (unit->getName() != "b_mine")
            continue;
        // Flattening divides y by 1.5, so y is scaled back by 1.5 * 1.5 = 2.25 once squared: an
        // offset of (0, 66.7) gives 4444 * 2.25, about 10000, the square of 100.
        const Vec2 d = unit->getPosition() - Vec2{500, 460};
        // On a circle of 100, flattened by 1.5.
        EXPECT_NEAR(d.x * d.x + d.y * d.y * 2.25f, 10000.f, 1.f);
    }
}

// An item goes only near a lane of its own layer; one of layer "any" near any lane.
TEST_F(BoardTest, BonusItemsGoNearALaneOfTheirLayer)
{
    load(level(R"(healths="5")", R"(
        <routes><route name="0"><main><point x="100" y="400"/><point x="900" y="400"/></main></route>
                <route name="1" type="sky"><main><point x="100" y="100"/><point x="900" y="100"/></main></route></routes>
        <waves><wave name="b_creep" count="1"/></waves>)"));
    stepFrames(2);
    callWave();
    struct Case {
        const char* item;
        Vec2 at;
        bool created;
    };
    // The earth lane runs at y 400 and the sky lane at y 100. At y 140 the sky lane is 40 away and
    // the earth lane 260, so only items of layer sky or any fit there. At y 250 both lanes are 150
    // away, too far even for any.
    const Case cases[] = {
        {"b_mine", {500, 140}, false},   {"b_skymine", {500, 140}, true},  {"b_skymine", {500, 440}, false},
        {"b_anymine", {500, 440}, true}, {"b_anymine", {500, 140}, true},  {"b_anymine", {500, 250}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " at y " + std::to_string(c.at.y));
        // Items of earlier cases may still lie on this board, so only the difference counts. No
        // frame is stepped, so just the item placed at once can appear.
        const int before = countOnField(c.item);
        EXPECT_EQ(board().createBonusItem(c.at, c.item), c.created);
        EXPECT_EQ(countOnField(c.item) - before, c.created ? 1 : 0);
    }
}

TEST_F(BoardTest, LaterHalfOfTheWavesCountsAReplay)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(
        <waves><wave name="b_creep" count="1"/><wave name="b_creep" count="1"/>
               <wave name="b_creep" count="1"/><wave name="b_creep" count="1"/></waves>)"));
    std::vector<int> replays;
    // The wave calls are answered as soon as they come up, and the frame limit ends the loop if a
    // wave is never announced. The count is read two frames after a call, when the wave has
    // started.
    for (int frame = 0; frame < 600 && replays.size() < 4; ++frame) {
        stepFrames(1);
        if (!layer->getWaveCalls().empty()) {
            callWave();
            stepFrames(2);
            replays.push_back(UserData::shared().level_getReplayCount(100, 0));
        }
    }
    // Of four waves the first two leave the count alone, while the third and fourth add one
    // apiece.
    EXPECT_EQ(replays, (std::vector<int>{0, 0, 1, 2}));
}

TEST_F(BoardTest, ACreepHealedWhileDyingStaysOnTheField)
{
    load(level(R"(healths="5")", std::string(kOneRoute) + R"(<waves><wave name="b_creep" count="1" score="3"/></waves>)"));
    stepFrames(2);
    callWave();
    stepFrames(3);
    const IntrusivePtr<Unit> creep = board().getUnitByName("b_creep");
    ASSERT_TRUE(creep);
    creep->setCurrentHealth(0);
    stepFrames(1);
    ASSERT_EQ(board().getDyingUnits().size(), 1u);
    // The bounty is paid as the creep starts dying, not when it leaves the field, so it is already
    // there while the creep can still be healed.
    EXPECT_EQ(money(kScoreSilver), 3);
    // Health above 0 takes the creep off the dying list on the next frame. The end of its death
    // animation must then no longer remove it.
    creep->setCurrentHealth(10);
    stepFrames(1);
    EXPECT_TRUE(board().getDyingUnits().empty());
    EXPECT_EQ(countOnField("b_creep"), 1);
    // Its death animation runs out; it stays.
    stepSeconds(0.3f);
    EXPECT_EQ(countOnField("b_creep"), 1);
    EXPECT_EQ(creep->getParent(), layer.get());
}

namespace {

// One object stands in for both services and writes to one list, so the order between analytics
// and leaderboard calls can be checked as well.
struct RecordingServices : Analytics, GameServices {
    void levelStarted(int index, int mode) override { calls.push_back("started " + std::to_string(index) + " " + std::to_string(mode)); }
    void levelFinished(int stars, int index, int mode, bool firstRun) override
    {
        calls.push_back("finished " + std::to_string(stars) + " " + std::to_string(index) + " " +
                        std::to_string(mode) + (firstRun ? " first" : ""));
    }
    void leaderboardRecord(std::string_view id, int value) override
    {
        calls.push_back(std::string(id) + " " + std::to_string(value));
    }
    std::vector<std::string> calls;
};

} // namespace

TEST_F(BoardTest, ReportsTheLevelToAnalyticsAndTheLeaderboard)
{
    RecordingServices services;
    Analytics::install(&services);
    GameServices::install(&services);
    // Hard mode without a "hard" element reads the root's own attributes.
    load(std::string(R"(<map healths="5" star1="1" star2="9" star3="9">)") + kOneRoute + R"(
        <units><unit name="b_bomb" x="220" y="400"/></units>
        <waves><wave name="b_creep" count="1"/></waves></map>)",
         GameMode::hard);
    stepFrames(2);
    callWave();
    stepFrames(30);
    // The creep has walked for half a second to come near the bomb at x 220. Its death ends the
    // only wave and with it the level.
    board().getUnitByName("b_bomb")->runEvent("blast");
    stepSeconds(1);
    // The services hold a pointer to an object local to this test, so they must be unset before it
    // goes, or later tests would call into a dead object.
    Analytics::install(nullptr);
    GameServices::install(nullptr);
    // Mode 1 is hard. Five lives reach star1 at 1 but not star2 at 9, hence one star. The finish
    // is reported twice, the second time marked as a first run, and the leaderboard comes last.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"started 100 1", "finished 1 100 1", "finished 1 100 1 first",
                                                         "total_record 0"}));
    // The level's record; the total counts only the levels passed so far.
    EXPECT_EQ(UserData::shared().get<int>("levelsscores100", 0), 15);
}
