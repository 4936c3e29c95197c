/*
 * Checks the game's bundled unit files against the rules the code relies on: towers and creeps
 * build without a logged complaint, the pictures named in the files exist in the atlases, and a
 * real tower can kill a real creep. The fixture first swaps the test data for the bundled content,
 * and the tables of names then drive the loops. Units are made with Unit::create(), while the
 * picture test reads the files as plain text, so it sees names that building a unit might not
 * touch.
 */
#include "tests/units/UnitFixture.h"

#include "engine/scene/Scene.h"
#include "framework/ImageManager.h"
#include "units/Bullet.h"

#include <fstream>
#include <regex>
#include <sstream>

using namespace units_test;
using engine::Vec2;
using sw_test::kFrame;

namespace {

// The bundled content with its own upgrade data.
class UnitContent : public UnitTest {
protected:
    // The base class sets up first, and its search paths are then replaced. The paths must be in
    // place before load(), which is given a relative name.
    void SetUp() override
    {
        UnitTest::SetUp();
        engine::FileUtils::shared().setSearchPaths({""});
        DataStorage::shared().load("ini/data.xml");
    }
    void TearDown() override
    {
        // The data storage is shared and outlives the fixture, so it is loaded afresh before the
        // base class takes its own part down.
        DataStorage::shared().load("ini/data.xml");
        UnitTest::TearDown();
    }
};

// Reads below the content directory without going through the engine's search paths. A file that
// cannot be opened gives an empty string, so callers have to check for that.
std::string contentFile(const std::string& path)
{
    std::ifstream in(std::string(SW_CONTENT_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name serves both as the stem of the files and as the unit name expected from them. An empty
// bullet means that the tower strikes directly, and the tests branch on its first character.
struct Line {
    const char* name;
    const char* bullet;
    bool reachesSky;
};
// The coil strikes directly: no bullet.
// Flyers are out of reach of the guns that lob their shots.
const Line kTowers[] = {{"scorp", "ini/units/towers/scorp_bolt.xml", true},
                        {"cannon", "ini/units/towers/cannon_ball.xml", false},
                        {"mortar", "ini/units/towers/mortar_shell.xml", false},
                        {"freeze", "ini/units/towers/freeze_shard.xml", true},
                        {"tesla", "", true}};
const char* const kCreeps[] = {"imp", "ghoul", "crawler", "hexer", "brute", "golem", "wisp", "bat"};
const char* const kFlyers[] = {"wisp", "bat"};

} // namespace

TEST_F(UnitContent, EveryTowerLevelBuildsWithItsFiguresAndPictures)
{
    for (const Line& line : kTowers) {
        for (unsigned level = 1; level <= 4; ++level) {
            // Joins name and level, so scorp at level 1 becomes scorp1.xml.
            const std::string file = line.name + std::to_string(level) + ".xml";
            SCOPED_TRACE(file);
            logs.clear();
            auto tower = Unit::create("ini/units/towers", file);
            ASSERT_TRUE(tower);
            EXPECT_EQ(tower->getName(), line.name);
            EXPECT_EQ(tower->getType(), UnitType::tower);
            EXPECT_EQ(tower->getLevel(), level);
            EXPECT_EQ(tower->getMaxLevel(), 4u);
            EXPECT_GT(tower->getRadius(), 0);
            EXPECT_GT(tower->getMaxTargets(), 0);
            EXPECT_GT(tower->getChargeVolume(), 0);
            EXPECT_EQ(tower->getBullet(), line.bullet);
            EXPECT_EQ(tower->getMover().getAllowAngles().size(), 8u);
            const auto& layers = tower->getAllowTargets();
            // Expecting exactly 1 or 0 also catches a layer that is listed twice.
            EXPECT_EQ(std::count(layers.begin(), layers.end(), UnitLayer::sky), line.reachesSky ? 1 : 0);
            if (*line.bullet) {
                // One muzzle entry for each of the eight facings. The bullet file is then built as
                // well, since a tower loads even if its bullet would not.
                EXPECT_EQ(tower->getBulletParams().size(), 8u);
                EXPECT_TRUE(Bullet::create(tower->getBullet(), tower.get(), tower, 0, Vec2()));
            } else {
                EXPECT_FALSE(tower->getEffectOnShoot().empty());
            }
            // An empty log catches faults that are reported but do not make the build fail.
            EXPECT_EQ(logs.lines(), std::vector<std::string>{});
        }
    }
}

TEST_F(UnitContent, CreepsBuildOnTheirLayers)
{
    for (const char* name : kCreeps) {
        SCOPED_TRACE(name);
        // Starts each creep with an empty log, so a complaint is pinned to the file named in the
        // trace.
        logs.clear();
        auto creep = Unit::create("ini/units", std::string(name) + ".xml");
        ASSERT_TRUE(creep);
        EXPECT_EQ(creep->getType(), UnitType::creep);
        EXPECT_GT(creep->getHealth(), 0);
        EXPECT_GT(creep->getMover().getVelocity(), 0);
        EXPECT_EQ(creep->getMover().getAllowAngles().size(), 4u);
        EXPECT_EQ(logs.lines(), std::vector<std::string>{});
    }
    EXPECT_EQ(Unit::create("ini/units", "wisp.xml")->getUnitLayer(), UnitLayer::sky);
    auto ghoul = Unit::create("ini/units", "ghoul.xml");
    EXPECT_EQ(ghoul->getUnitLayer(), UnitLayer::earth);
    // The armoured walker takes 70 of every 100 a hit brings; its fire resistance is the data's.
    auto hitter = Unit::create("ini/units/towers", "scorp1.xml");
    // Damage is set to a round 100 and critical hits are switched off, so the loss of 70 depends
    // on the armour and not on chance.
    hitter->getEffect().damage = 100;
    hitter->getEffect().crit = 0;
    ghoul->applyDamage(hitter.get(), 1);
    EXPECT_FLOAT_EQ(ghoul->getCurrentHealth(), ghoul->getHealth() - 70);
    EXPECT_FLOAT_EQ(ghoul->getEffect().fireResist, 1.5f);
}

TEST_F(UnitContent, EveryPictureTheFilesNameIsInTheirAtlas)
{
    std::vector<std::string> files;
    for (const char* name : kCreeps) {
        files.push_back("ini/units/" + std::string(name) + ".xml");
        // The atlas has to be loaded before the lookups below, which ask for frames by their
        // "name::picture" key.
        ImageManager::shared().load_plist(std::string("atlases/") + name + ".plist", name);
    }
    for (const char* item : {"bomb", "icebomb", "firebomb"})
        files.push_back("ini/units/" + std::string(item) + ".xml");
    for (const Line& line : kTowers) {
        files.push_back("ini/units/towers/" + std::string(line.name) + ".xml");
        if (*line.bullet)
            files.push_back(line.bullet);
        for (int level = 1; level <= 4; ++level)
            files.push_back("ini/units/towers/" + std::string(line.name) + std::to_string(level) + ".xml");
        ImageManager::shared().load_plist(std::string("atlases/") + line.name + ".plist", line.name);
    }

    // Pictures are named in two ways. This matches a whole key such as imp::a.png; the next takes
    // a folder with a list, where folder:imp::,frames:a.png,b.png stands for imp::a.png and
    // imp::b.png. The comma after the colons keeps the first pattern from matching a list.
    const std::regex picture(R"(([a-z]+)::([a-z_0-9]+\.png))");
    const std::regex folderFrames(R"(folder:([a-z]+)::,frames:([a-z_0-9.,]+))");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string text = contentFile(file);
        ASSERT_FALSE(text.empty());
        size_t named = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), picture); it != std::sregex_iterator(); ++it) {
            EXPECT_TRUE(ImageManager::shared().spriteFrame((*it)[0].str())) << (*it)[0];
            ++named;
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), folderFrames); it != std::sregex_iterator();
             ++it) {
            std::stringstream frames((*it)[2].str());
            // Splits the list at its commas and puts the folder in front of each part to form the
            // key.
            for (std::string frame; std::getline(frames, frame, ',');) {
                EXPECT_TRUE(ImageManager::shared().spriteFrame((*it)[1].str() + "::" + frame)) << frame;
                ++named;
            }
        }
        // Guards against an empty pass: if neither pattern matched, no picture would have been
        // checked.
        EXPECT_GT(named, 0u);
    }
}

TEST_F(UnitContent, ScorpShootsAGhoulDead)
{
    engine::Scene* scene = runEmptyScene();
    auto tower = Unit::create("ini/units/towers", "scorp1.xml");
    auto ghoul = Unit::create("ini/units", "ghoul.xml");
    ASSERT_TRUE(tower && ghoul);
    tower->setPosition(400, 300);
    ghoul->setPosition(480, 300);
    for (const auto& unit : {tower, ghoul}) {
        scene->addChild(unit.get());
        board.addUnit(unit);
    }
    float time = 0;
    // The 30 second limit ends the loop if the tower cannot kill, and the check on health then
    // fails.
    while (ghoul->getCurrentHealth() > 0 && time < 30) {
        tower->capture_targets({ghoul});
        // Updating a unit can add bolts to the board or take them off, which would invalidate
        // iterators into its list. The copy also keeps the units alive for the round.
        const auto snapshot = board.units;
        for (const auto& unit : snapshot)
            unit->update(kFrame);
        time += kFrame;
    }
    EXPECT_LE(ghoul->getCurrentHealth(), 0);
    EXPECT_GE(tower->getFrags(), 1);
    // Every bolt that flew has left the field.
    for (int i = 0; i < 30; ++i)
        for (const auto& unit : std::vector(board.units))
            if (unit != tower && unit != ghoul)
                unit->update(kFrame);
    // The tower is left out of the extra rounds, so no new bolts appear and the remaining two
    // units are the tower and the ghoul.
    EXPECT_EQ(board.units.size(), 2u);
}
