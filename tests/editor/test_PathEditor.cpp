/*
 * Exercises route editing by touch on an L-shaped lane of three points. Each touch goes to the
 * path editor, which picks a point or a segment and applies the drag to the LevelEdit it was
 * given, and the tests then read the lane and the undo history from that level. The editor works
 * on the test's own level through a pointer, so the level has to be set and a route selected
 * before the first touch.
 */
#include "editor/PathEditor.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace {

using Lane = LevelEdit::Lane;

constexpr const char* kLevel = R"(<map>
  <routes>
    <route name="0" type="earth">
      <main>
        <point x="0" y="0"/>
        <point x="100" y="0"/>
        <point x="100" y="100"/>
      </main>
      <left/>
      <right/>
    </route>
  </routes>
</map>
)";

class PathEditorTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        std::string error;
        ASSERT_TRUE(level.load(kLevel, error)) << error;
        editor = PathEditor::create();
        editor->setLevel(&level);
        editor->selectRoute(0);
    }
    // One touch: down at a point, moved by a delta, up; at a time in seconds.
    bool tap(engine::Vec2 at, float time, engine::Vec2 drag = {})
    {
        // The touch ends 0.05 s later even when nothing was grabbed, and such a miss must not
        // leave an undo step. A zero drag sends no move, which makes it a plain tap.
        const bool grabbed = editor->touchBegan(at, time);
        if (grabbed && (drag.x != 0 || drag.y != 0))
            editor->touchMoved(drag);
        editor->touchEnded(at + drag, time + 0.05f);
        return grabbed;
    }
    [[nodiscard]] std::vector<engine::Vec2> main() const { return level.lane(0, Lane::Main); }

    // Declared before the editor, so it is destroyed after the editor that points to it.
    LevelEdit level;
    engine::IntrusivePtr<PathEditor> editor;
};

TEST_F(PathEditorTest, GrabsAPointBeforeASegmentAndNothingFarFromBoth)
{
    ASSERT_TRUE(tap({3, 2}, 0, {0, 10}));
    EXPECT_FLOAT_EQ(main()[0].y, 10) << "a point within 5 units moves alone";
    EXPECT_FLOAT_EQ(main()[1].y, 0);
    // At x 50 the slanted segment is at y 5, so a touch at y 7 is about 2 away from it and 50 from
    // either end. It can only grab the segment.
    ASSERT_TRUE(tap({50, 5 + 2}, 1, {0, 10})) << "the segment is now slanted from (0,10) to (100,0)";
    EXPECT_FLOAT_EQ(main()[0].y, 20);
    EXPECT_FLOAT_EQ(main()[1].y, 10) << "a grabbed segment moves both its ends";
    EXPECT_FALSE(tap({50, 40}, 2, {0, 10}));
    EXPECT_EQ(level.lane(0, Lane::Left).size(), level.lane(0, Lane::Right).size());
    EXPECT_FALSE(level.lane(0, Lane::Left).empty()) << "the side lanes follow each move";
    // Takes back only the segment drag, from 20 to 10. The first drag was a step of its own.
    ASSERT_TRUE(level.undo());
    EXPECT_FLOAT_EQ(main()[0].y, 10) << "one drag is one undo step";
}

TEST_F(PathEditorTest, ASecondTapOnASegmentWithinHalfASecondInsertsAPoint)
{
    struct Case {
        float second;
        size_t points;
    };
    for (const Case c : {Case{0.4f, 4}, Case{0.7f, 3}}) {
        std::string error;
        ASSERT_TRUE(level.load(kLevel, error));
        editor->setLevel(&level);
        editor->selectRoute(0);
        // Spreads the cases in time: the first ends at 4.45 s and the second starts at 7 s, so its
        // first tap cannot pair with a tap of the case before.
        const float start = 10 * c.second;
        ASSERT_TRUE(tap({40, 1}, start));
        ASSERT_TRUE(tap({40, 1}, start + c.second));
        ASSERT_EQ(main().size(), c.points) << c.second;
        if (c.points == 4) {
            EXPECT_FLOAT_EQ(main()[1].x, 40);
            EXPECT_FLOAT_EQ(main()[1].y, 1);
        }
    }
}

TEST_F(PathEditorTest, EscapePutsADragBackAndDeleteRemovesThePoint)
{
    ASSERT_TRUE(editor->touchBegan({100, 0}, 0));
    editor->touchMoved({30, 30});
    // The touch is never ended, so cancel has to restore the point and close the step without
    // recording it.
    EXPECT_TRUE(editor->cancel());
    EXPECT_FLOAT_EQ(main()[1].x, 100);
    EXPECT_FALSE(level.canUndo());
    ASSERT_TRUE(tap({100, 100}, 1));
    EXPECT_TRUE(editor->removeSelected());
    EXPECT_EQ(main().size(), 2u);
    ASSERT_TRUE(tap({100, 0}, 2));
    editor->removeSelected();
    EXPECT_EQ(main().size(), 2u) << "a route keeps its START and FINISH";
}

TEST(PathEditorGrab, TheSegmentWithTheNearestEndsWins)
{
    // The point (60, 1) is 1 away from both long segments, 0 and 2. Segment 2 wins because it has
    // an end at (50, 2), about 10 away, while the nearest end of segment 0 is 60 away.
    const std::vector<engine::Vec2> lane = {{0, 0}, {200, 0}, {200, 2}, {50, 2}};
    EXPECT_EQ(PathEditor::segmentNear(lane, {60, 1}, 3), 2);
    EXPECT_EQ(PathEditor::segmentNear(lane, {60, 10}, 3), -1);
    // Both (200, 0) and (200, 2) are within 5, at about 1.8 and 1.1, and the closer one is taken.
    EXPECT_EQ(PathEditor::pointNear(lane, {199, 1.5f}, 5), 2);
    EXPECT_EQ(PathEditor::pointNear(lane, {120, 30}, 5), -1);
}

TEST_F(PathEditorTest, RoutesAreAddedRemovedAndListedByTheirNames)
{
    editor->addRoute(UnitLayer::sky);
    EXPECT_EQ(editor->currentRoute(), 1);
    std::vector<std::string> titles;
    for (const auto& b : editor->buttons())
        titles.push_back(b.title);
    // Only the last two titles are checked, so other buttons may come before the route list.
    EXPECT_EQ(titles.back(), "Route# 1(fly)");
    EXPECT_EQ(titles[titles.size() - 2], "Route# 0");
    editor->removeRoute();
    EXPECT_EQ(level.routeCount(), 1);
    EXPECT_EQ(editor->currentRoute(), 0);
}

} // namespace
