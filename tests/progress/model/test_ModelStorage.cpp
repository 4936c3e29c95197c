#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"

#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ModelFile : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        DataStorage::shared().load();
    }

    void TearDown() override
    {
        DataStorage::shared().load();
        HeadlessTest::TearDown();
    }

    // The storage reads its files again, as the next launch does.
    static ModelStorage& launch()
    {
        ModelStorage& model = ModelStorage::shared();
        model.load();
        return model;
    }

    [[nodiscard]] std::string file(const std::string& name) const { return writableDir() + name; }
    [[nodiscard]] bool exists(const std::string& name) const { return fs::exists(file(name)); }
    void writeFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    [[nodiscard]] std::string readFile(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The menus show shots a minute over whole volleys and reloads, so a quick
// tower reads quicker than a slow one.
TEST_F(ModelFile, ShotsAMinuteCountVolleysAndReloads)
{
    ModelStorage& model = launch();
    struct Case {
        const char* tower;
        float shots; // level 1 of the shipped data
    };
    for (const Case& c : {Case{"cannon", 60.f / 1.6f}, Case{"scorp", 120.f / 1.0f}}) {
        IntrusivePtr<tz::DataUnit> unit = DataStorage::shared().findUnit(c.tower);
        ASSERT_TRUE(unit) << c.tower;
        EXPECT_NEAR(unit->get_shotsPerMinute(model, 1), c.shots, 0.01f) << c.tower;
    }
    EXPECT_GT(DataStorage::shared().findUnit("scorp")->get_shotsPerMinute(model, 1),
              DataStorage::shared().findUnit("cannon")->get_shotsPerMinute(model, 1));
}

TEST_F(ModelFile, AFirstLaunchWritesEveryUnitWithNothingLearned)
{
    ModelStorage& model = launch();
    for (const auto& [name, unit] : DataStorage::shared().units) {
        IntrusivePtr<tz::ModelUnit> entry = model.unit(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->data, unit);
        EXPECT_EQ(entry->upgrades.size(), unit->upgrades.size()) << name;
        for (const auto& upgrade : unit->upgrades)
            EXPECT_FALSE(model.is_learned(name, upgrade->name));
    }
    const std::string text = readFile("model.xml");
    EXPECT_EQ(text, model.getSerializedString());
    EXPECT_TRUE(text.starts_with("<Model>\n<units>\n<pair key=")) << text;
    EXPECT_EQ(text.find("\n "), std::string::npos) << "indented";
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
}

TEST_F(ModelFile, ALaunchReadsBackWhatWasLearned)
{
    ModelStorage& model = launch();
    model.learn("scorp", "scorp_damage");
    model.learn("mortar", "mortar_cost");
    ASSERT_TRUE(model.save());
    const std::string before = model.getSerializedString();
    tz::Model saved;
    std::string fault;
    ASSERT_TRUE(decodeModel(before, saved, fault)) << fault;

    launch();
    EXPECT_EQ(static_cast<const tz::Model&>(model), saved);
    EXPECT_EQ(model.getSerializedString(), before);
    EXPECT_TRUE(model.is_learned("scorp", "scorp_damage"));
    EXPECT_TRUE(model.is_learned("mortar", "mortar_cost"));
    EXPECT_FALSE(model.is_learned("scorp", "scorp_rate"));
    // The prices the board asks follow the learned reduction.
    IntrusivePtr<tz::DataUnit> mortar = DataStorage::shared().get<tz::DataUnit>("mortar");
    EXPECT_EQ(mortar->get_cost(model, 1), mortar->cost[0] - 15);
    // The previous save is kept beside it.
    EXPECT_TRUE(exists("model.xml.bak"));
}

TEST_F(ModelFile, UnitsTheDataGainedAreAddedAndUnitsItLostAreKept)
{
    writeFile("model.xml", "<Model>\n<units>\n"
                           "<pair key=\"scorp\">\n<value data=\"scorp\">\n<upgrades>\n"
                           "<pair key=\"scorp_range\">\n<value is_learn=\"true\"/>\n</pair>\n</upgrades>\n</value>\n</pair>\n"
                           "<pair key=\"retired\">\n<value data=\"retired\">\n<upgrades>\n"
                           "<pair key=\"old\">\n<value is_learn=\"true\"/>\n</pair>\n</upgrades>\n</value>\n</pair>\n"
                           "</units>\n</Model>\n");
    ModelStorage& model = launch();
    EXPECT_TRUE(model.is_learned("scorp", "scorp_range"));
    EXPECT_FALSE(model.is_learned("scorp", "scorp_damage"));
    ASSERT_TRUE(model.unit("wisp"));
    ASSERT_TRUE(model.unit("mortar"));
    EXPECT_EQ(model.unit("mortar")->upgrades.size(), 4u);
    ASSERT_TRUE(model.unit("retired"));
    EXPECT_FALSE(model.unit("retired")->data);

    // The additions were saved, the retired unit with them.
    const std::string text = readFile("model.xml");
    EXPECT_NE(text.find("key=\"wisp\""), std::string::npos);
    EXPECT_NE(text.find("data=\"retired\""), std::string::npos);
    EXPECT_TRUE(launch().is_learned("retired", "old"));
}

// A model file that does not parse is kept aside and the game starts from the
// backup when it has one, otherwise from the static data.
TEST_F(ModelFile, AnUndecodableFileIsKeptAside)
{
    const std::string good = [&] {
        ModelStorage& model = launch();
        model.learn("scorp", "scorp_crit");
        return model.getSerializedString();
    }();
    struct Case {
        const char* what;
        std::string bytes;
        bool withBackup;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"truncated", good.substr(0, good.size() / 2), false},
        {"truncated, with a backup", good.substr(0, good.size() - 3), true},
        {"garbage", "\x01\xff\x13 not xml <<", true},
        {"another document", "<root><k/></root>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(writableDir());
        fs::create_directories(writableDir());
        writeFile("model.xml", c.bytes);
        if (c.withBackup)
            writeFile("model.xml.bak", good);
        logs.clear();

        ModelStorage& model = launch();
        EXPECT_EQ(readFile("model.xml.corrupt"), c.bytes);
        EXPECT_TRUE(logs.contains("is not a model")) << c.what;
        EXPECT_EQ(model.is_learned("scorp", "scorp_crit"), c.withBackup);
        EXPECT_TRUE(model.unit("mortar"));
        EXPECT_TRUE(model.saving());
        // What it started from is on disk again and reads back the same.
        EXPECT_EQ(readFile("model.xml"), model.getSerializedString());
        EXPECT_EQ(launch().is_learned("scorp", "scorp_crit"), c.withBackup);
        EXPECT_EQ(readFile("model.xml.corrupt"), c.bytes);
    }
}

TEST_F(ModelFile, AFileThatCannotBeReadIsLeftAloneForTheRun)
{
    {
        ModelStorage& model = launch();
        model.learn("scorp", "scorp_damage");
        ASSERT_TRUE(model.save());
        ASSERT_TRUE(model.save()); // the backup holds the learned upgrade too
    }
    // A directory in its place reads as an error, not as a missing or broken file.
    fs::remove(file("model.xml"));
    fs::create_directory(file("model.xml"));
    logs.clear();

    ModelStorage& model = launch();
    EXPECT_TRUE(model.is_learned("scorp", "scorp_damage")) << "played from the backup";
    EXPECT_FALSE(model.saving());
    model.learn("scorp", "scorp_range");
    EXPECT_FALSE(model.save());
    EXPECT_TRUE(fs::is_directory(file("model.xml")));
    EXPECT_FALSE(exists("model.xml.corrupt"));
    int lines = 0;
    for (const std::string& line : logs.lines())
        lines += line.find("cannot be read") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(logs.contains("not saved this run"));
    EXPECT_TRUE(logs.contains("restored from"));
}

TEST_F(ModelFile, AMissingFileWithABackupRestoresIt)
{
    {
        ModelStorage& model = launch();
        model.learn("mortar", "mortar_range");
        ASSERT_TRUE(model.save());
        ASSERT_TRUE(model.save());
    }
    fs::remove(file("model.xml"));
    EXPECT_TRUE(launch().is_learned("mortar", "mortar_range"));
    EXPECT_TRUE(exists("model.xml"));
}

} // namespace
