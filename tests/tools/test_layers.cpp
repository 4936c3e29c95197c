/*
 * Tests the checker that decides which source folder may include which. One group feeds single
 * include lines to checkFile and judges them by the project's real table, a second writes a small
 * source tree to a temporary folder and runs the whole check over it, and a third looks at the
 * table's parser and at the real table itself. The real table is read from the source tree at run
 * time, so an edit to tools/layers.txt can change the results without any change here.
 */
#include "tools/layers/LayerCheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A table file that cannot be opened reads as empty text, which the parser reports as having no
// floors, so the expectation below catches that too.
layers::Table realTable()
{
    std::ifstream in(fs::path(SW_SOURCE_DIR) / "tools/layers.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    layers::Table table = layers::parseTable(text.str(), errors);
    // errors.front() is evaluated only when the expectation fails, that is when there is an error
    // to show; on an empty list it would be undefined.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return table;
}

// One include line in one file, with the verdict expected for it. Both file and line are plain
// text handed to the checker.
struct Edge {
    const char* file;
    const char* line;
    const char* fault; // a piece of the message, or nullptr when the edge is allowed
    int faultLine = 2;  // 0 when the fault is the file's own place
};

class LayerEdges : public ::testing::TestWithParam<Edge> {};

TEST_P(LayerEdges, AreJudgedByTheRealTable)
{
    // Static, so the table is read and parsed once and then shared by all the edges.
    static const layers::Table table = realTable();
    const Edge& edge = GetParam();
    auto found = layers::checkFile({}, table, edge.file, std::string("// first\n") + edge.line + "\n");
    if (!edge.fault) {
        EXPECT_TRUE(found.empty()) << found.front().message;
        return;
    }
    // Must be an ASSERT: the lines below read found[0], which does not exist when nothing was
    // found.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, edge.file);
    EXPECT_EQ(found[0].line, edge.faultLine);
    EXPECT_NE(found[0].message.find(edge.fault), std::string::npos) << found[0].message;
}

INSTANTIATE_TEST_SUITE_P(, LayerEdges, ::testing::Values(
    // The moves that made the order hold: undoing any one is an upward edge.
    Edge{"progress/store/UserData.h", R"(#include "framework/Observer.h")", "progress/store/ may not see framework/"},
    Edge{"progress/store/UserData.h", R"(#include "framework/base/Observer.h")", nullptr},
    Edge{"framework/LayerExt.cpp", R"(#include "app/SmartScene.h")", "framework/ may not see app/"},
    Edge{"framework/LayerExt.cpp", R"(#include "framework/SmartScene.h")", nullptr},
    Edge{"framework/xmlLoader.cpp", R"(#include "progress/store/ProtectedFiles.h")", nullptr},
    Edge{"framework/base/ValueFormats.cpp", R"(#include "framework/Events.h")", "framework/base/ may not see framework/"},
    // The order of the floors above the base.
    Edge{"units/Unit.cpp", R"(#include "progress/model/ModelStorage.h")", nullptr},
    Edge{"progress/model/LevelsManager.cpp", R"(#include "units/Unit.h")", "progress/model/ may not see units/"},
    Edge{"battle/GameBoard.cpp", R"(#include "battle/screen/GameLayer.h")", "battle/ may not see battle/screen/"},
    Edge{"battle/screen/GameLayer.cpp", R"(  #  include "battle/GameBoard.h")", nullptr},
    Edge{"battle/score/ScoreCounter.cpp", R"(#include "framework/Events.h")", "battle/score/ may not see framework/"},
    Edge{"progress/screen/MapLayer.cpp", R"(#include "battle/screen/GameScene.h")", nullptr},
    Edge{"services/Ads.h", R"(#include "engine/base/Log.h")", nullptr},
    Edge{"engine/scene/Node.cpp", R"(#include "framework/NodeExt.h")", "engine/ may not see framework/"},
    Edge{"app/AppFactory.cpp", R"(#include "host/AppFactory.h")", "app/ may not see host/"},
    // The backend wall.
    Edge{"framework/Text.cpp", "#include <SDL2/SDL.h>", "SDL and GL headers belong to the backends"},
    Edge{"engine/scene/Node.cpp", "#include <GL/glcorearb.h>", "SDL and GL headers belong to the backends"},
    Edge{"engine/audio/Mixer.cpp", R"(#include "SDL_mixer.h")", "SDL and GL headers belong to the backends"},
    Edge{"engine/backend/GLRenderer.cpp", "#include <GL/glcorearb.h>", nullptr},
    Edge{"host/Host.cpp", "#include <SDL2/SDL.h>", nullptr},
    Edge{"framework/LayerBlur.cpp", R"(#include "engine/backend/GLRenderer.h")", "engine/backend/ is private"},
    Edge{"host/Host.cpp", R"(#include "engine/backend/GLRenderer.h")", nullptr},
    Edge{"framework/Text.cpp", "#include <vector>", nullptr},
    // Whatever is on no floor is refused rather than waved through.
    Edge{"framework/Text.cpp", R"(#include "tests/support/Headless.h")", "which is on no floor"},
    Edge{"progress/Loose.cpp", R"(#include "engine/base/Log.h")", "is on no floor", 0},
    Edge{"economy/Shop.cpp", R"(#include "battle/GameBoard.h")", nullptr},
    Edge{"economy/Shop.cpp", R"(#include "app/GameApp.h")", "economy/ may not see app/"}),
    [](const ::testing::TestParamInfo<Edge>& info) {
        // GoogleTest wants unique names of letters, digits and underscores. The index keeps rows
        // for the same file apart: the third row becomes 2_framework_LayerExt_cpp and the fourth
        // 3_framework_LayerExt_cpp.
        std::string name = std::to_string(info.index) + "_";
        for (const char* c = info.param.file; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Gives each test a source tree of its own under the temporary folder, filled through write and
// removed again in TearDown.
class LayerTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("sw_layers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was cut short may have left under the same name, since old files
        // would be checked along with the new.
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& path, const std::string& text)
    {
        // An ofstream does not create folders, so they are made first. The stream below is a
        // temporary that closes at the end of its statement, so the text is on file before the
        // check reads it.
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }

    fs::path root;
};

TEST_F(LayerTree, NamesFileLineAndBothFloorsOfABadEdge)
{
    std::vector<std::string> errors;
    // Floors are listed from the bottom up, so high/ may include low/ but not the other way round.
    auto table = layers::parseTable("floor low/\nfloor high/\nscan low/\nscan high/\n", errors);
    ASSERT_TRUE(errors.empty());
    write("low/A.h", "#pragma once\n");
    // Only the fourth line is at fault: the first names a neighbour without its folder, the second
    // stays on its own floor and the third is blank but still counted.
    write("low/B.cpp", "#include \"A.h\"\n#include \"low/A.h\"\n\n#include \"high/C.h\"\n");
    write("high/C.h", "#include \"low/A.h\"\n");
    write("tests/T.cpp", "#include \"high/C.h\"\n"); // not scanned: tests see everything

    auto found = layers::check(root, table);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, "low/B.cpp");
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].message, "includes \"high/C.h\": low/ may not see high/, which is above it");
}

TEST(LayerTable, FaultsAreNamedByLine)
{
    std::vector<std::string> errors;
    layers::parseTable("floor a/\nfloor a\nwall b/\nprivate b/ a/\n", errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("line 2: a/ is listed twice"), std::string::npos);
    EXPECT_NE(errors[1].find("line 3: unknown keyword [wall]"), std::string::npos);
    EXPECT_NE(errors[2].find("line 4: private takes"), std::string::npos);

    // Emptied so that the exact comparison below sees only what the second table reports.
    errors.clear();
    layers::parseTable("# nothing\n", errors);
    EXPECT_EQ(errors, std::vector<std::string>{"no floors"});
}

// A floor with no folder tells a reader of the table about code that is not there.
TEST(LayerTable, RealTableNamesOnlyFoldersThatExist)
{
    const layers::Table table = realTable();
    // Pointers let one loop walk the three lists without copying them.
    for (const auto* list : {&table.floors, &table.scan, &table.sdl})
        for (const std::string& dir : *list)
            EXPECT_TRUE(fs::is_directory(fs::path(SW_SOURCE_DIR) / dir)) << dir << " is in tools/layers.txt but not in the tree";
}

} // namespace
