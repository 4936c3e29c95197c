// The level editor as a designer meets it: a shipped level edited through the
// editor's own calls and saved lands on disk changed only where it was edited,
// passes the validator and is played by the bot; a faulty level is held back
// until the designer confirms it.
#include "editor/EditorScene.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "host/EditorSupport.h"
#include "host/Validator.h"
#include "tests/support/Headless.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

// Drives the editor scene inside the test process through its public calls, and starts the built
// game as a second process where a level has to be played or real mouse input handled. The fixture
// copies the shipped content to a writable folder and points the engine's file lookup there, so
// saves change only the copy. A test opens the editor, selects or makes a level, edits and saves
// it, then looks at the status line, the pending faults and the file on disk. Small helpers read
// whole files and cut a level's XML into its top sections, so that a change can be traced to one
// section.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string run(const std::string& args)
{
    // The game's stderr is dropped, so the result text that tests search for stands alone in the
    // output.
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " SW_BINARY_DIR "/stonewatch " + args +
                                " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The root's children as text, by tag, and everything between them.
struct Pieces {
    // Keyed by tag, so of two children with the same tag only the later one is kept here.
    std::map<std::string, std::string> sections;
    std::string rest;
};

Pieces piecesOf(const std::string& text)
{
    Pieces pieces;
    const auto layout = layoutOf(text);
    EXPECT_TRUE(layout);
    if (!layout)
        return pieces;
    // The end of the last child handled. With children at bytes 10 to 20 and 25 to 40 of a 50-byte
    // text, rest becomes bytes 0-9, a bar, bytes 20-24, a bar and bytes 40-49. The bars make an
    // added or lost child show up even where no text lies between.
    size_t at = 0;
    for (const auto& child : layout->children) {
        pieces.rest += text.substr(at, child.begin - at) + "|";
        pieces.sections[child.tag] = text.substr(child.begin, child.end - child.begin);
        at = child.end;
    }
    pieces.rest += text.substr(at);
    return pieces;
}

class EditorLevel : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        content = writableDir() + "content";
        // Saves replace files and leave backups beside them, so each test works on a full copy of
        // its own.
        fs::copy(SW_CONTENT_DIR, content, fs::copy_options::recursive);
        engine::FileUtils::shared().setResourceRoot(content);
        engine::FileUtils::shared().setSearchPaths({""});
    }
    // Makes the scene on the content copy, hands it to the director and steps one frame, so that
    // it is running before a test calls into it. The returned pointer is the test's own hold on
    // the scene.
    engine::IntrusivePtr<EditorScene> openEditor()
    {
        auto scene = EditorScene::create(host::makeEditorHooks(content));
        EXPECT_TRUE(scene);
        engine::Director::shared().runWithScene(scene.get());
        stepFrames(1);
        return scene;
    }
    // Root of the content copy. The editor saves into it, and the game gets the same folder
    // through --content.
    std::string content;
};

TEST_F(EditorLevel, AnEditedShippedLevelChangesOnlyItsEditedSectionsValidatesAndPlays)
{
    const fs::path file = fs::path(content) / "ini/maps/map1.xml";
    const std::string original = readFile(file);
    auto editor = openEditor();
    editor->selectLevel(1);
    LevelEdit* level = editor->level();
    ASSERT_TRUE(level);
    const size_t places = level->places().size();
    // A copy, not a view into the level, so the edits below leave it as the measure of where the
    // points were.
    const auto main = level->lane(0, LevelEdit::Lane::Main);

    level->moveMainPoint(0, 4, {0, -30});
    level->addPlace({700, 470}, true);
    level->addDecoration("bush", {640, 700});
    // Two undos take back the bush and then the tower place, and the redo brings the place back.
    // What gets saved is the moved point and one more place, without the bush.
    editor->undo();
    editor->undo();
    editor->redo();
    editor->save();
    ASSERT_TRUE(editor->pendingFaults().empty()) << editor->pendingFaults().front();
    EXPECT_NE(editor->status().find("Saved"), std::string::npos) << editor->status();
    EXPECT_EQ(readFile(fs::path(content) / "ini/maps/map1.xml.bak"), original) << "the old file is kept";

    const std::string saved = readFile(file);
    const Pieces before = piecesOf(original);
    const Pieces after = piecesOf(saved);
    EXPECT_EQ(after.rest, before.rest) << "nothing between the sections changed";
    ASSERT_EQ(after.sections.size(), before.sections.size());
    // Checks both ways: the two edited sections must differ from the old text, and the others must
    // match it byte for byte.
    for (const auto& [tag, text] : before.sections) {
        const bool edited = tag == "routes" || tag == "towerplaces";
        EXPECT_EQ(after.sections.at(tag) != text, edited) << tag;
    }

    // The saved text is loaded into a fresh level, so these checks see what is on disk and not
    // what the editor still holds in memory.
    LevelEdit reread;
    std::string error;
    ASSERT_TRUE(reread.load(saved, error)) << error;
    EXPECT_EQ(reread.places().size(), places + 1);
    EXPECT_FLOAT_EQ(reread.places().back().position.x, 700);
    EXPECT_FLOAT_EQ(reread.lane(0, LevelEdit::Lane::Main)[4].y, main[4].y - 30);
    EXPECT_EQ(reread.decorations().size(), level->decorations().size());

    // Errors fail the test in whatever file they are. Warnings are let pass in other files, but
    // not in the map that was just edited.
    for (const host::ContentFault& fault : host::validateContent(content))
        if (!fault.warning || fault.file == "ini/maps/map1.xml")
            ADD_FAILURE() << fault.text();
    // The bot plays the saved copy in a process of its own, with a fixed seed and a data folder
    // apart from the content.
    const std::string played = run("--headless --autoplay --level 1 --seed 1 --content " + content +
                                   " --data-dir " + writableDir() + "play");
    EXPECT_NE(played.find("\"level\":1"), std::string::npos) << played;
    EXPECT_NE(played.find("\"result\":\"won\""), std::string::npos) << played;
}

TEST_F(EditorLevel, AFaultyLevelIsSavedOnlyOnceTheDesignerConfirms)
{
    const fs::path file = fs::path(content) / "ini/maps/map0.xml";
    const std::string original = readFile(file);
    auto editor = openEditor();
    editor->selectLevel(0);
    // Waves still send creeps down route 0.
    editor->level()->removeRoute(0);
    // With faults found, the save stops halfway: it lists them as pending and waits for a key.
    editor->save();
    ASSERT_FALSE(editor->pendingFaults().empty());
    EXPECT_NE(editor->pendingFaults().front().find("ini/maps/map0.xml:"), std::string::npos)
        << editor->pendingFaults().front();
    EXPECT_EQ(readFile(file), original) << "not replaced before the designer answers";

    editor->onKey(engine::KeyCode::Back, true);
    EXPECT_TRUE(editor->pendingFaults().empty());
    EXPECT_EQ(readFile(file), original) << "going back writes nothing";

    // Back has dropped the held save, so it must be asked for again before Enter has anything to
    // confirm.
    editor->save();
    editor->onKey(engine::KeyCode::Enter, true);
    EXPECT_NE(readFile(file), original) << "confirmed, the file is written";
    EXPECT_FALSE(editor->level()->isModified());
}

TEST_F(EditorLevel, TheNewLevelTemplateIsACleanPlayableLevel)
{
    auto editor = openEditor();
    const int count = editor->levelCount();
    editor->newLevel();
    // Levels count from 0, so the new one's index equals the old count, and the same number names
    // its file: with 12 levels before, it is map12.xml.
    ASSERT_EQ(editor->levelIndex(), count);
    ASSERT_TRUE(editor->level());
    editor->save();
    ASSERT_TRUE(editor->pendingFaults().empty()) << editor->pendingFaults().front();
    const std::string rel = "ini/maps/map" + std::to_string(count) + ".xml";
    EXPECT_TRUE(fs::exists(fs::path(content) / rel)) << editor->status();
    // A valid file is not enough for the template; the bot must also be able to win on it.
    const std::string played = run("--headless --autoplay --level " + std::to_string(count) + " --seed 1 --content " +
                                   content + " --data-dir " + writableDir() + "play");
    EXPECT_NE(played.find("\"result\":\"won\""), std::string::npos) << played;
}

// The window's own mouse and keys: two drags, Ctrl+Z, Ctrl+S.
TEST_F(EditorLevel, InAWindowADraggedPointIsSavedAndAnUndoneOneIsNot)
{
    const fs::path file = fs::path(content) / "ini/maps/map0.xml";
    LevelEdit before;
    std::string error;
    ASSERT_TRUE(before.load(readFile(file), error)) << error;
    const auto main = before.lane(0, LevelEdit::Lane::Main);
    // Points 10 and 20 are dragged below, so the lane needs at least 21.
    ASSERT_GT(main.size(), 20u);
    // Where the editor first shows the map in a 1366x768 window: below four rows of buttons.
    const float scale = (768.f - 4 * 34 - 30) / 768.f;
    // Turns a map point into a window point. The scale is (768 - 136 - 30) / 768, about 0.784, and
    // the narrower map is centred across the window: map point (683, 384) lands at about (683,
    // 331).
    auto screen = [&](engine::Vec2 p) { return engine::Vec2((1366 - 1366 * scale) / 2 + p.x * scale, 30 + p.y * scale); };
    const engine::Vec2 a = screen(main[10]);
    const engine::Vec2 b = screen(main[20]);
    const fs::path script = writableDir() + "editor.txt";
    // The order carries the test: point 10 is moved, then point 20, then Ctrl+Z takes back the
    // second drag, and only then does Ctrl+S save. Ctrl stays down over both keys.
    std::ofstream(script) << "20 drag " << a.x << " " << a.y << " " << a.x << " " << a.y + 40 << " 8\n"
                          << "40 drag " << b.x << " " << b.y << " " << b.x + 40 << " " << b.y << " 8\n"
                          << "60 keydown Ctrl\n61 key Z\n62 key S\n63 keyup Ctrl\n"
                          << "70 screenshot editor.png\n75 end\n";
    const std::string output = run("--editor --window 1366x768 --input-script " + script.string() + " --content " +
                                   content + " --data-dir " + writableDir() + "data 2>&1");
    LevelEdit after;
    ASSERT_TRUE(after.load(readFile(file), error)) << error << output;
    const auto moved = after.lane(0, LevelEdit::Lane::Main);
    ASSERT_EQ(moved.size(), main.size());
    // Window pixels are turned back into map units: 40 pixels at a scale of 0.784 are about 51
    // units. The tolerance leaves room for rounding to pixels.
    EXPECT_NEAR(moved[10].y, main[10].y + 40 / scale, 1.5f) << output;
    EXPECT_FLOAT_EQ(moved[20].x, main[20].x) << "the second drag was undone";
    EXPECT_TRUE(fs::exists(file.string() + ".bak"));
    EXPECT_TRUE(fs::exists(writableDir() + "editor.png"));
}

TEST_F(EditorLevel, AFailedSaveSaysSoAndLeavesTheFile)
{
    const fs::path file = fs::path(content) / "ini/maps/map2.xml";
    const std::string original = readFile(file);
    // The helper's temporary file cannot be made where a folder stands in its way.
    fs::create_directories(file.string() + ".tmp/blocked");
    auto editor = openEditor();
    editor->selectLevel(2);
    editor->level()->addPlace({500, 500}, false);
    editor->save();
    EXPECT_NE(editor->status().find("Could not save"), std::string::npos) << editor->status();
    // The failed write must not have touched the old file, and the level stays marked as modified.
    EXPECT_EQ(readFile(file), original);
    EXPECT_TRUE(editor->level()->isModified()) << "the edit is still there to save again";
}

TEST_F(EditorLevel, AReadOnlyContentFolderOpensReadOnly)
{
    const fs::path file = fs::path(content) / "ini/maps/map0.xml";
    const std::string original = readFile(file);
    EditorHooks hooks = host::makeEditorHooks(content);
    EXPECT_FALSE(hooks.readOnly);
    // Set by hand, so the editor's read-only behaviour is checked even for a user who can write
    // everywhere. The scene is made here and not by openEditor because it needs these altered
    // hooks.
    hooks.readOnly = true;
    auto editor = EditorScene::create(hooks);
    engine::Director::shared().runWithScene(editor.get());
    editor->level()->addPlace({10, 10}, true);
    editor->save();
    EXPECT_NE(editor->status().find("read-only"), std::string::npos) << editor->status();
    EXPECT_TRUE(editor->level()->isModified()) << "the edit is kept";
    EXPECT_EQ(readFile(file), original);

    const fs::path maps = fs::path(content) / "ini/maps";
    fs::permissions(maps, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Asked of the system and not read from the permission bits, which do not bind root. The
    // expectation below applies only where writing is really barred.
    const bool writable = ::access(maps.c_str(), W_OK) == 0; // root writes anyway
    const bool readOnly = host::makeEditorHooks(content).readOnly;
    // Given back before anything is checked, since without it an ordinary user could not delete
    // the files in this folder.
    fs::permissions(maps, fs::perms::owner_write, fs::perm_options::add);
    if (!writable) {
        EXPECT_TRUE(readOnly);
    }
}

TEST_F(EditorLevel, DroppedFilesAreTakenOnlyAsPlainNamesTheGameHas)
{
    auto editor = openEditor();
    struct Case {
        const char* path;
        bool taken;
    };
    const Case cases[] = {
        {"/home/me/ini/units/golem.xml", true},
        {"C:\\work\\ini\\units\\imp.xml", true},
        {"/home/me/ini/units/nosuchunit.xml", false},
        {"/home/me/ini/units/../data.xml", false},
        {"/home/me/ini/units/golem.png", false},
        {"/home/me/art/bush.xml", true},
        {"/home/me/art/bush;rm.xml", false},
        {"/home/me/art/castle.xml", false},
    };
    for (const Case& c : cases) {
        // One editor serves all the cases, so the counts are taken afresh before each drop.
        const size_t units = editor->level()->units().size();
        const size_t decorations = editor->level()->decorations().size();
        editor->onDrop(c.path, {600, 400});
        // A drop may become a unit or a decoration, and adding both counts lets one check cover
        // either. Should something vanish instead, the unsigned result wraps to a huge number and
        // fails as well.
        const size_t added =
            editor->level()->units().size() + editor->level()->decorations().size() - units - decorations;
        EXPECT_EQ(added, c.taken ? 1u : 0u) << c.path;
        EXPECT_NE(editor->status().find(c.taken ? "Added" : "Refused"), std::string::npos) << c.path << editor->status();
    }
}

} // namespace
