/*
 * Feeds small XML wave lists to the shared wave generator, steps it frame by frame and compares
 * what it reports with the expected schedule. Data runs from the XML through load into parsed
 * waves, then through start and repeated updates into a recording handler, whose vectors the tests
 * read. The generator outlives the tests, so the fixture empties it before and after each one.
 * Calls go in the order load, start, run, and an announced wave begins only after resume.
 */
#include "battle/WaveGenerator.h"
#include "engine/resources/FileUtils.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Spawn {
    std::string name;
    RouteSubType subType;
    unsigned routeIndex;
    unsigned cost;
    float healthRate;
    float time;
};

// Stands in for the board: records what the generator asks, and answers an
// announcement the way a player tapping the wave icon at once would.
class RecordingHandler : public WaveHandler {
public:
    void createWaveCreep(const std::string& name, RouteSubType subType, unsigned routeIndex, unsigned cost,
                         float healthRate) override
    {
        spawns.push_back({name, subType, routeIndex, cost, healthRate, clock});
    }
    // With callAtOnce set, resume is entered from inside the generator's own callback, before the
    // announcement has returned. With it cleared, the test must call resume itself.
    void onPredelayWave(const WaveInfo& wave, float iconDelay) override
    {
        announced.push_back(wave.index);
        iconDelays.push_back(iconDelay);
        if (callAtOnce)
            WaveGenerator::shared().resume();
    }
    void onStartWave(const WaveInfo& wave) override { started.push_back(wave.index); }
    void onFinishWave() override { ++wavesFinished; }
    void onFinishWaves() override { ++allFinished; }

    bool callAtOnce = true;
    // Moved on by run after each update, so a creep released in the very first update is stamped
    // 0.
    float clock = 0;
    std::vector<Spawn> spawns;
    std::vector<int> announced;
    std::vector<float> iconDelays;
    std::vector<int> started;
    int wavesFinished = 0;
    int allFinished = 0;
};

class WaveGeneratorTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().addSearchPath(dataPath("board"), true);
        generator().clear();
        generator().setHandler(&handler);
    }
    void TearDown() override
    {
        generator().clear();
        // The handler dies with the fixture while the generator lives on, so a pointer left behind
        // would dangle.
        generator().setHandler(nullptr);
        HeadlessTest::TearDown();
    }
    static WaveGenerator& generator() { return WaveGenerator::shared(); }

    // Parses into the fixture's document, replacing what an earlier call put there. The ASSERT
    // returns from this helper, not from the calling test, which goes on even after malformed XML.
    void load(const char* xml)
    {
        ASSERT_TRUE(doc.load_string(xml));
        generator().load(doc.document_element(), "test level");
    }
    void run(float seconds, float dt = sw_test::kFrame)
    {
        for (float t = 0; t < seconds; t += dt) {
            generator().update(dt);
            handler.clock += dt;
        }
    }
    [[nodiscard]] static std::vector<float> delays(const WaveInfo& wave)
    {
        std::vector<float> result;
        for (const WaveCreep& creep : wave.creeps)
            result.push_back(creep.delay);
        return result;
    }

    pugi::xml_document doc;
    RecordingHandler handler;
};

TEST_F(WaveGeneratorTest, WavesStartAtFirstWaveElementAndSkipDevWaves)
{
    load(R"(<waves defaultdelayonewave="12">
        <comment name="ghoul" count="1"/>
        <wave name="ghoul" count="1"/>
        <wave name="ghoul" count="1" dev="true"/>
        <other name="wisp" count="2"/>
      </waves>)");
    // The leading comment element is passed over, yet other becomes a wave because it follows the
    // first wave element. The dev wave uses up no index, so the two that remain are 0 and 1.
    const auto& waves = generator().getWaves();
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_EQ(waves.front().index, 0);
    EXPECT_EQ(waves.back().index, 1);
    EXPECT_EQ(waves.back().creeps.size(), 2u);
    generator().start();
    EXPECT_EQ(generator().getWavesCount(), 2);
}

TEST_F(WaveGeneratorTest, CreepListFormsAndFallbacks)
{
    struct Case {
        const char* xml;
        std::vector<float> delays;
        std::vector<std::string> names;
    };
    // With count, the first creep waits 0 and the rest take the wave's delay. On a c child, a
    // delay of 0 falls back to the wave's 1.5, while 3 stays. A repeated template adds the wave's
    // delay to the first entry of the next round: 1 + 5 = 6. A name on the wave replaces both
    // template names.
    const Case cases[] = {
        {R"(<waves><wave name="ghoul" count="3" delay="2"/></waves>)", {0, 2, 2}, {"ghoul", "ghoul", "ghoul"}},
        {R"(<waves><wave name="ghoul" delay="1.5"><c delay="0"/><c name="wisp" delay="3"/></wave></waves>)",
         {1.5f, 3},
         {"ghoul", "wisp"}},
        {R"(<waves><wave template="ini/waves/pair.xml" count="2" delay="5"/></waves>)",
         {1, 1, 6, 1},
         {"ghoul", "wisp", "ghoul", "wisp"}},
        {R"(<waves><wave name="scorp" template="ini/waves/pair.xml"/></waves>)", {1, 1}, {"scorp", "scorp"}},
    };
    for (const Case& c : cases) {
        generator().clear();
        load(c.xml);
        ASSERT_EQ(generator().getWaves().size(), 1u) << c.xml;
        const WaveInfo& wave = generator().getWaves().front();
        EXPECT_EQ(delays(wave), c.delays) << c.xml;
        std::vector<std::string> names;
        for (const WaveCreep& creep : wave.creeps)
            names.push_back(creep.name);
        EXPECT_EQ(names, c.names) << c.xml;
    }
}

TEST_F(WaveGeneratorTest, TemplateEntriesGiveWayToTheWave)
{
    load(R"(<waves><wave template="ini/waves/pair.xml" score="9" routeindex="2" healthrate="2"/></waves>)");
    const WaveInfo& wave = generator().getWaves().front();
    ASSERT_EQ(wave.creeps.size(), 2u);
    // Unlike c children, template entries lose to the wave's score, route index and health rate.
    // This wave gives no routesubtype, so the entries keep left and random.
    for (const WaveCreep& creep : wave.creeps) {
        EXPECT_EQ(creep.score, 9u);
        EXPECT_EQ(creep.routeIndex, 2u);
        EXPECT_FLOAT_EQ(creep.healthRate, 2.f);
    }
    EXPECT_EQ(wave.creeps[0].subType, RouteSubType::left);
    EXPECT_EQ(wave.creeps[1].subType, RouteSubType::random);
}

TEST_F(WaveGeneratorTest, OutOfRangeFiguresAreKeptWithinBounds)
{
    struct Case {
        const char* xml;
        size_t creeps;
        unsigned score;
    };
    // A count of two million is cut to 10000 creeps. Scores stop at 2147483647, even for
    // 4294967295, which an unsigned could hold. A wave score of -4 does not replace the template's
    // 3. An unreadable template gives no creeps, whatever the count.
    const Case cases[] = {
        {R"(<waves><wave name="ghoul" count="2000000" score="1e30"/></waves>)", 10000, 2147483647u},
        {R"(<waves><wave template="ini/waves/pair.xml" count="2000000" score="-4"/></waves>)", 10000, 3},
        {R"(<waves><wave template="ini/waves/none.xml" count="2147483647"/></waves>)", 0, 0},
        {R"(<waves><wave name="ghoul"><c score="4294967295"/></wave></waves>)", 1, 2147483647u},
    };
    for (const Case& c : cases) {
        generator().clear();
        // An earlier case's cut message would otherwise still be found by the cases that expect
        // none.
        logs.clear();
        load(c.xml);
        ASSERT_EQ(generator().getWaves().size(), 1u) << c.xml;
        const WaveInfo& wave = generator().getWaves().front();
        ASSERT_EQ(wave.creeps.size(), c.creeps) << c.xml;
        if (c.creeps != 0) {
            EXPECT_EQ(wave.creeps.front().score, c.score) << c.xml;
        }
        EXPECT_EQ(logs.contains("is cut to its first 10000 creeps"), c.creeps == 10000) << c.xml;
    }
}

TEST_F(WaveGeneratorTest, ChildrenKeepTheirOwnValues)
{
    load(R"(<waves><wave name="ghoul" score="5" healthrate="1.5" routeindex="1" routesubtype="right">
          <c name="wisp" score="7" healthrate="0.5" routeindex="3" routesubtype="main"/>
          <c/>
        </wave></waves>)");
    // The first child sets these values itself and keeps them; the empty second one takes them
    // from the wave.
    const auto& creeps = generator().getWaves().front().creeps;
    ASSERT_EQ(creeps.size(), 2u);
    EXPECT_EQ(creeps[0].name, "wisp");
    EXPECT_EQ(creeps[0].score, 7u);
    EXPECT_FLOAT_EQ(creeps[0].healthRate, 0.5f);
    EXPECT_EQ(creeps[0].routeIndex, 3u);
    EXPECT_EQ(creeps[0].subType, RouteSubType::main);
    EXPECT_EQ(creeps[1].name, "ghoul");
    EXPECT_EQ(creeps[1].score, 5u);
    EXPECT_FLOAT_EQ(creeps[1].healthRate, 1.5f);
    EXPECT_EQ(creeps[1].routeIndex, 1u);
    EXPECT_EQ(creeps[1].subType, RouteSubType::right);
}

TEST_F(WaveGeneratorTest, MissingHealthRateBecomesOneWithOneLogLinePerLevel)
{
    load(R"(<waves><wave name="ghoul" count="2"/><wave name="wisp" count="1"/></waves>)");
    for (const WaveInfo& wave : generator().getWaves())
        for (const WaveCreep& creep : wave.creeps)
            EXPECT_FLOAT_EQ(creep.healthRate, 1.f);
    // Three creeps in two waves lack the rate, yet the level gets a single line, which names the
    // level and the first wave concerned.
    int lines = 0;
    for (const std::string& line : logs.lines())
        lines += line.find("without a health rate") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(logs.contains("test level"));
    EXPECT_TRUE(logs.contains("wave 0"));
}

TEST_F(WaveGeneratorTest, UnreadableTemplateGivesAnEmptyWaveThatFinishes)
{
    load(R"(<waves><wave template="ini/waves/none.xml"/></waves>)");
    EXPECT_TRUE(logs.contains("ini/waves/none.xml"));
    generator().start();
    run(0.1f);
    EXPECT_TRUE(handler.spawns.empty());
    EXPECT_EQ(handler.started, std::vector<int>{0});
    EXPECT_EQ(handler.wavesFinished, 1);
    EXPECT_EQ(handler.allFinished, 1);
}

TEST_F(WaveGeneratorTest, NoWavesAtAllStillReportsAllFinished)
{
    load("<waves/>");
    generator().start();
    run(0.1f);
    EXPECT_TRUE(handler.announced.empty());
    // With nothing announced there is no resume to wait for, so start and the updates alone must
    // lead to this report.
    EXPECT_EQ(handler.allFinished, 1);
}

TEST_F(WaveGeneratorTest, ReleasesCreepsAtTheFileTimes)
{
    load(R"(<waves><wave name="ghoul" count="3" delay="2" score="4" healthrate="2"/></waves>)");
    generator().setRate(1.5f);
    generator().start();
    run(5);
    ASSERT_EQ(handler.spawns.size(), 3u);
    // A delay counts from the creep before, so 0, 2, 2 in the wave means releases at 0, 2 and 4
    // seconds.
    const float expected[] = {0, 2, 4};
    for (size_t i = 0; i < 3; ++i) {
        // The wave starts one frame after the announcement is answered.
        EXPECT_NEAR(handler.spawns[i].time, expected[i] + sw_test::kFrame, 2 * sw_test::kFrame);
        EXPECT_EQ(handler.spawns[i].cost, 4u);
        // The file's rate of 2 times the generator's 1.5.
        EXPECT_FLOAT_EQ(handler.spawns[i].healthRate, 3.f);
    }
}

TEST_F(WaveGeneratorTest, ZeroDelayCreepsComeOneFrameApart)
{
    load(R"(<waves><wave healthrate="1"><c name="a"/><c name="b"/></wave></waves>)");
    generator().start();
    run(0.2f);
    ASSERT_EQ(handler.spawns.size(), 2u);
    // Both delays are 0, yet one update releases one creep, so the second waits for the next.
    EXPECT_NEAR(handler.spawns[1].time - handler.spawns[0].time, sw_test::kFrame, 1e-4);
}

TEST_F(WaveGeneratorTest, AnnouncementWaitsForTheCallAndNotifiesListeners)
{
    load(R"(<waves defaultdelayonewave="7"><wave name="a" count="1"/><wave name="b" count="1"/></waves>)");
    std::vector<std::pair<int, int>> notified;
    // The listener writes to a local vector that the shared generator would outlive, so the test
    // ends by removing it under the same key, 1.
    generator().add(1, [&](int index, int count) { notified.emplace_back(index, count); });
    handler.callAtOnce = false;
    generator().start();
    run(1);
    EXPECT_EQ(handler.announced, std::vector<int>{0});
    EXPECT_TRUE(handler.started.empty());
    EXPECT_FALSE(generator().isRunning());

    generator().resume();
    run(1);
    EXPECT_EQ(handler.started, std::vector<int>{0});
    EXPECT_EQ(handler.spawns.size(), 1u);
    // The next wave is announced once the first has released its last creep.
    EXPECT_EQ(handler.announced, (std::vector<int>{0, 1}));
    // The first wave is announced with no delay; the default of 7 applies to the second.
    EXPECT_EQ(handler.iconDelays, (std::vector<float>{0, 7}));

    generator().resume();
    run(1);
    EXPECT_EQ(handler.spawns.size(), 2u);
    EXPECT_EQ(handler.allFinished, 1);
    // The index runs up to the count itself: two waves give three notices, the last being 2 of 2.
    EXPECT_EQ(notified, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
    generator().remove(1);
}

} // namespace
