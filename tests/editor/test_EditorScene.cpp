// The editor's desktop conventions, on the shipped levels (nothing is saved here).
#include "editor/EditorScene.h"
#include "engine/scene/Director.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace {

using K = engine::KeyCode;

// Runs a whole editor scene under the Director, so that keys pass through onKey and their effect
// is read back from the open level.
class EditorKeys : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        editor = EditorScene::create();
        ASSERT_TRUE(editor);
        engine::Director::shared().runWithScene(editor.get());
        // The level is asserted only after one frame has been stepped, since the tests dereference
        // level() without checking it.
        stepFrames(1);
        ASSERT_TRUE(editor->level());
    }
    // Presses the held keys first and releases them last, so the main key goes down and up while
    // every modifier is still held.
    void chord(std::initializer_list<K> held, K key)
    {
        for (K k : held)
            editor->onKey(k, true);
        editor->onKey(key, true);
        editor->onKey(key, false);
        for (K k : held)
            editor->onKey(k, false);
    }
    [[nodiscard]] size_t places() { return editor->level()->places().size(); }

    engine::IntrusivePtr<EditorScene> editor;
};

TEST_F(EditorKeys, UndoAndRedoChords)
{
    const size_t start = places();
    editor->level()->addPlace({500, 500}, true);
    struct Case {
        std::initializer_list<K> held;
        K key;
        size_t places;
    };
    // The rows share one history and must run in this order: each starts from the count the row
    // before left, going start, start + 1, start, start + 1 and then staying.
    const Case cases[] = {
        {{K::Ctrl}, K::Z, start},
        {{K::Ctrl, K::Shift}, K::Z, start + 1},
        {{K::Ctrl}, K::Z, start},
        {{K::Ctrl}, K::Y, start + 1},
        {{}, K::Z, start + 1}, // Z alone is no undo
        {{K::Shift}, K::Z, start + 1},
    };
    for (const Case& c : cases) {
        chord(c.held, c.key);
        EXPECT_EQ(places(), c.places) << static_cast<int>(c.key) << " with " << c.held.size() << " held";
    }
}

TEST_F(EditorKeys, DeleteRemovesTheSelectionAndEscapeDropsTheDrag)
{
    // Key 2 opens the Places section, whose editor then takes the touches directly in map
    // coordinates.
    chord({}, K::Num2);
    ASSERT_EQ(editor->section(), EditorScene::Section::Places);
    SectionEditor* places = editor->editor(EditorScene::Section::Places);
    // A copy, so the original positions and count can still be compared after the level changes.
    const auto before = editor->level()->places();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(places->touchBegan(before[0].position, 0));
    places->touchMoved({40, 0});
    // Back arrives while the touch is still down: the 40 unit move must be undone and the level
    // must not count as modified.
    chord({}, K::Back);
    EXPECT_FLOAT_EQ(editor->level()->places()[0].position.x, before[0].position.x) << "Escape puts the place back";
    EXPECT_FALSE(editor->level()->isModified());

    ASSERT_TRUE(places->touchBegan(before[0].position, 1));
    places->touchEnded(before[0].position, 1.1f);
    chord({}, K::Delete);
    EXPECT_EQ(editor->level()->places().size(), before.size() - 1);
    // The first Delete also clears the selection, so the second has no target and must not take
    // the next place in the list.
    chord({}, K::Delete);
    EXPECT_EQ(editor->level()->places().size(), before.size() - 1) << "nothing is selected any more";
    EXPECT_EQ(editor->status(), "Nothing selected to delete");
}

TEST_F(EditorKeys, TheWheelZoomsAboutThePointer)
{
    const engine::Vec2 pointer(400, 300);
    const engine::Vec2 under = editor->toMap(pointer);
    editor->zoom(1.15f, pointer);
    editor->zoom(1.15f, pointer);
    const engine::Vec2 after = editor->toMap(pointer);
    EXPECT_NEAR(after.x, under.x, 0.01f);
    EXPECT_NEAR(after.y, under.y, 0.01f);
    // Two zoom steps multiply to 1.15 * 1.15 = 1.3225. The 100 unit screen step must now span less
    // than 100 / 0.78, about 128 map units.
    const engine::Vec2 far = editor->toMap({pointer.x + 100, pointer.y});
    EXPECT_LT(far.x - after.x, 100 / 0.78f) << "zoomed in, a screen step covers less of the map";
}

TEST_F(EditorKeys, ALevelKeepsItsEditsAndHistoryWhileAnotherIsOpen)
{
    editor->level()->addPlace({500, 500}, true);
    const size_t edited = places();
    editor->selectLevel(1);
    EXPECT_FALSE(editor->level()->isModified());
    editor->selectLevel(0);
    EXPECT_EQ(places(), edited);
    // The undo comes after switching to level 1 and back, so it works only if level 0 kept its own
    // history.
    chord({K::Ctrl}, K::Z);
    EXPECT_EQ(places(), edited - 1);
}

TEST_F(EditorKeys, AnUnsavedLevelIsNotPlayed)
{
    editor->level()->addPlace({500, 500}, true);
    chord({}, K::F5);
    EXPECT_NE(editor->status().find("Save first"), std::string::npos) << editor->status();
}

} // namespace
