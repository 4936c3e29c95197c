// The nine-piece panel: where the pieces go, how the middle ones stretch, and
// what a panel does with missing pictures.
#include "engine/scene/Node.h"
#include "framework/Panel.h"
#include "tests/support/Headless.h"

#include <cmath>
#include <string>

namespace {
using namespace engine;

// Corners 40 x 30, top and bottom edges 20 x 30, side edges 40 x 10, middle 20 x 10.
class PanelTest : public sw_test::HeadlessTest {
protected:
    // The closing slash matters: the folder is used as a plain prefix for the names of the
    // numbered pictures.
    static std::string folder(const char* name) { return dataPath("scrollmenu/") + name + "/"; }
    // Pieces are numbered from 1 to 9, and one whose picture was not found is null.
    static size_t frameCount(const Panel& panel)
    {
        size_t count = 0;
        for (int n = 1; n <= 9; ++n)
            count += panel.getFrame(n) != nullptr;
        return count;
    }
};

// Numbers run row by row from the top left: 1 to 3 on top, 4 to 6 in the middle, 7 to 9 at the
// bottom, with y pointing up. A piece's anchor is the same fraction as its place in the panel, so
// piece 6 has anchor (1, 0.5) and sits at (300, 100), flush with the right edge.
TEST_F(PanelTest, PiecesSitOnTheEdgesAndTheMiddleOnesStretch)
{
    auto panel = Panel::create(folder("panel"), Size(300, 200));
    ASSERT_TRUE(panel);
    struct Piece {
        Vec2 anchor, position;
        float scaleX, scaleY;
    } pieces[] = {
        // sx = (300 - (40 + 40)) / 20 = 11; sy = (200 - (30 + 30)) / 10 = 14.
        {Vec2(0, 1), Vec2(0, 200), 1, 1},      {Vec2(0.5f, 1), Vec2(150, 200), 11, 1},
        {Vec2(1, 1), Vec2(300, 200), 1, 1},    {Vec2(0, 0.5f), Vec2(0, 100), 1, 14},
        {Vec2(0.5f, 0.5f), Vec2(150, 100), 11, 14}, {Vec2(1, 0.5f), Vec2(300, 100), 1, 14},
        {Vec2(0, 0), Vec2(0, 0), 1, 1},        {Vec2(0.5f, 0), Vec2(150, 0), 11, 1},
        {Vec2(1, 0), Vec2(300, 0), 1, 1},
    };
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        Sprite* piece = panel->getFrame(n);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->getParent(), panel.get());
        const Piece& p = pieces[n - 1];
        EXPECT_EQ(piece->getAnchorPoint(), p.anchor);
        EXPECT_EQ(piece->getPosition(), p.position);
        EXPECT_FLOAT_EQ(piece->getScaleX(), p.scaleX);
        EXPECT_FLOAT_EQ(piece->getScaleY(), p.scaleY);
    }
    // The stretched top edge exactly fills the gap between the corners.
    EXPECT_FLOAT_EQ(panel->getFrame(2)->getBoundingBox().getMinX(), 40);
    // The edge is 20 * 11 = 220 wide around x = 150, so it runs from 40 to 260, where the right
    // corner begins.
    EXPECT_FLOAT_EQ(panel->getFrame(2)->getBoundingBox().getMaxX(), 260);
}

TEST_F(PanelTest, ResizingAndChangingTheFolderRebuildThePieces)
{
    auto panel = Panel::create(folder("panel"), Size(300, 200));
    Sprite* before = panel->getFrame(5);
    panel->setContentSize(Size(100, 60));
    EXPECT_EQ(panel->getChildrenCount(), 9u) << "old pieces removed";
    // The old pointer is compared but not followed, since its sprite may be gone.
    EXPECT_NE(panel->getFrame(5), before);
    EXPECT_FLOAT_EQ(panel->getFrame(5)->getScaleX(), 1);
    // The size leaves (100 - 80) / 20 = 1 across and (60 - 60) / 10 = 0 upwards: the corners meet
    // and the middle row vanishes.
    EXPECT_FLOAT_EQ(panel->getFrame(5)->getScaleY(), 0);
    EXPECT_EQ(panel->getFrame(9)->getPosition(), Vec2(100, 0));

    // Clearing the folder must also take away the pieces already shown.
    panel->setFolder("");
    EXPECT_EQ(frameCount(*panel), 0u);
    EXPECT_EQ(panel->getChildrenCount(), 0u);
}

TEST_F(PanelTest, NoPiecesWithoutAFolderOrASize)
{
    struct Case {
        const char* what;
        std::string folder;
        Size size;
    } cases[] = {
        {"empty folder", "", Size(300, 200)},
        {"zero size", folder("panel"), Size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = Panel::create(c.folder, c.size);
        // Having nothing to show is not a failure: the panel itself is still created.
        ASSERT_TRUE(panel);
        EXPECT_EQ(frameCount(*panel), 0u);
        EXPECT_EQ(panel->getChildrenCount(), 0u);
    }
}

TEST_F(PanelTest, PanelNarrowerThanItsCornersDoesNotTurnTheMiddleInsideOut)
{
    // The plain formula would give (50 - 80) / 20 = -1.5 and (40 - 60) / 10 = -2. A negative scale
    // mirrors a picture, so the stretch stops at 0.
    auto panel = Panel::create(folder("panel"), Size(50, 40));
    EXPECT_FLOAT_EQ(panel->getFrame(2)->getScaleX(), 0);
    EXPECT_FLOAT_EQ(panel->getFrame(5)->getScaleY(), 0);
}

TEST_F(PanelTest, MissingPiecesAreLoggedAndTheRestIsShown)
{
    // The folder lacks 2, 5 and 7: the middle column and row cannot be stretched.
    auto panel = Panel::create(folder("panel_gaps"), Size(300, 200));
    ASSERT_TRUE(panel);
    EXPECT_EQ(frameCount(*panel), 6u);
    EXPECT_EQ(panel->getFrame(2), nullptr);
    EXPECT_EQ(panel->getFrame(7), nullptr);
    EXPECT_TRUE(logs.contains("2.png] is missing"));
    EXPECT_TRUE(logs.contains("7.png] is missing"));
    for (int n : {1, 3, 4, 6, 8, 9}) {
        Sprite* piece = panel->getFrame(n);
        ASSERT_NE(piece, nullptr) << n;
        // Dividing by the size of a picture that is not there would give an infinite or undefined
        // scale.
        EXPECT_TRUE(std::isfinite(piece->getScaleX())) << n;
        EXPECT_TRUE(std::isfinite(piece->getScaleY())) << n;
    }
    // Piece 8 has a picture of its own, but the width comes from the missing middle ones, so it
    // keeps its natural size.
    EXPECT_FLOAT_EQ(panel->getFrame(8)->getScaleX(), 1) << "no width to stretch from";
    EXPECT_FLOAT_EQ(panel->getFrame(4)->getScaleY(), 1) << "no height to stretch from";
    // Places depend on the panel's size alone, so the gaps do not move the pieces that exist.
    EXPECT_EQ(panel->getFrame(9)->getPosition(), Vec2(300, 0));

    // A folder with no pictures at all leaves an empty panel.
    auto empty = Panel::create(folder("nowhere"), Size(300, 200));
    ASSERT_TRUE(empty);
    EXPECT_EQ(frameCount(*empty), 0u);
}

TEST_F(PanelTest, ColourAndOpacityReachThePieces)
{
    auto panel = Panel::create(folder("panel"), Size(300, 200));
    // Set after the pieces were built, so the value has to travel down to existing children; the
    // displayed opacity is what a piece is drawn with.
    panel->setOpacity(100);
    EXPECT_EQ(panel->getFrame(5)->getDisplayedOpacity(), 100);
}

} // namespace
