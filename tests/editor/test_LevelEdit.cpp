/*
 * Drives the level model from XML text to edits and back to text. A level is loaded from a string,
 * changed through calls on routes, places, decorations and units, and checked both through its
 * getters and through what it writes. Sections that were not edited must come out exactly as they
 * went in, while edited ones are rewritten in the indentation and line ends of their own file.
 * Edits also feed an undo history, where begin and commit join several calls into one step and
 * cancel takes them back. Shipped levels cover real files, and small inline levels cover single
 * rules.
 */
#include "editor/LevelEdit.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode so that line ends reach the byte-for-byte comparisons unconverted.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts up from map0.xml and stops at the first number without a file, so levels must be numbered
// without gaps: with map0, map1 and map3 only the first two are listed.
std::vector<std::filesystem::path> shippedLevels()
{
    std::vector<std::filesystem::path> levels;
    for (int i = 0; std::filesystem::exists(std::string(SW_CONTENT_DIR) + "/ini/maps/map" + std::to_string(i) + ".xml");
         ++i)
        levels.emplace_back(std::string(SW_CONTENT_DIR) + "/ini/maps/map" + std::to_string(i) + ".xml");
    return levels;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed load is
// therefore reported, but the calling test goes on.
LevelEdit loaded(const std::string& text)
{
    LevelEdit edit;
    std::string error;
    EXPECT_TRUE(edit.load(text, error)) << error;
    return edit;
}

// Route index 0 is named 3, so mixing up index and name shows. The colour and hint attributes
// check that extras are kept, and the left lane lies 18 from the main one, where sideLane would
// put it at 25, which tells a stored lane from a recomputed one.
constexpr const char* kSmall = R"(<?xml version="1.0"?>
<map>
  <normal startscore="100"/>
  <routes>
    <route name="3" type="earth" revert="yes" colour="red">
      <main>
        <point x="0" y="0" trigger="1" radius="50" message="hello"/>
        <point x="100" y="0"/>
      </main>
      <left>
        <point x="0" y="18"/>
      </left>
      <right/>
    </route>
  </routes>
  <towerplaces>
    <place x="10" y="20" active="yes" radius="1.2" name="first" hint="keep"/>
  </towerplaces>
  <waves/>
</map>
)";

TEST(LevelEdit, EveryShippedLevelRoundTripsByteForByte)
{
    const auto levels = shippedLevels();
    ASSERT_FALSE(levels.empty());
    for (const auto& path : levels) {
        const std::string text = readFile(path);
        LevelEdit edit = loaded(text);
        EXPECT_FALSE(edit.isModified()) << path;
        EXPECT_EQ(edit.write(), text) << path;
    }
}

// An edit rewrites its section: written in the file's own style, only the edited lines differ.
TEST(LevelEdit, ShippedSectionsAreWrittenInTheirFilesOwnStyle)
{
    for (const auto& path : shippedLevels()) {
        const std::string text = readFile(path);
        const auto layout = layoutOf(text);
        ASSERT_TRUE(layout) << path;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str()));
        // Feeds every section through the writer directly, edited or not. The layout gives each
        // section's byte range in the text, and the result must match that range exactly, starting
        // at nesting depth 1.
        for (const auto& child : layout->children) {
            const std::string written =
                writeXmlElement(toXmlElement(doc.document_element().child(child.tag.c_str())), layout->indent, 1,
                                layout->newline);
            EXPECT_EQ(written, text.substr(child.begin, child.end - child.begin)) << path << " " << child.tag;
        }
    }
}

TEST(LevelEdit, AMovedPointChangesOnlyItsOwnLinesAndTheSideLanes)
{
    // Needs at least two shipped levels, as at(1) throws otherwise.
    const std::string text = readFile(shippedLevels().at(1));
    LevelEdit edit = loaded(text);
    const auto before = edit.lane(0, LevelEdit::Lane::Main);
    edit.moveMainPoint(0, 3, {0, 40});
    EXPECT_EQ(edit.lane(0, LevelEdit::Lane::Main)[3].y, before[3].y + 40);
    const std::string written = edit.write();
    // Everything before the routes and after them is untouched.
    const size_t routes = text.find("<routes>");
    // The 9 is the length of "</routes>", so both tails start just after that tag. The tag is
    // searched for again in the written text because the rewritten routes may have another length.
    const size_t routesEnd = text.find("</routes>") + 9;
    EXPECT_EQ(written.substr(0, routes), text.substr(0, routes));
    EXPECT_EQ(written.substr(written.find("</routes>") + 9), text.substr(routesEnd));
    EXPECT_EQ(written.find("<point x=\"342.5\" y=\"620\"/>") != std::string::npos, true) << "the moved point";
}

TEST(LevelEdit, UnknownAttributesAndRouteNamesSurviveAnEdit)
{
    LevelEdit edit = loaded(kSmall);
    // Point 1 goes from x 100 to 110 and the place from (10, 20) to (11, 21). The lines expected
    // below carry these sums, and everything else in them must be as loaded.
    edit.moveMainPoint(0, 1, {10, 0});
    edit.movePlace(0, {1, 1});
    const std::string written = edit.write();
    for (const char* kept : {R"(<route name="3" type="earth" revert="yes" colour="red">)",
             R"(<point x="0" y="0" trigger="1" radius="50" message="hello"/>)", R"(<point x="110" y="0"/>)",
             R"(<place x="11" y="21" active="yes" radius="1.2" name="first" hint="keep"/>)", "<waves/>",
             R"(<normal startscore="100"/>)"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    EXPECT_EQ(written.find(R"(<point x="0" y="18"/>)"), std::string::npos) << "the side lanes follow the edited main";
}

TEST(LevelEdit, SideLanesStayUntilTheirMainLaneIsEdited)
{
    LevelEdit edit = loaded(kSmall);
    // Only the towerplaces section is edited, so the hand-placed left point at y 18 must not be
    // replaced by a computed one.
    edit.movePlace(0, {5, 0});
    EXPECT_NE(edit.write().find(R"(<point x="0" y="18"/>)"), std::string::npos);
}

TEST(LevelEdit, SideLanesLieAlongTheNormals)
{
    using Lane = LevelEdit::Lane;
    // The lane runs along +x, so its left normal is +y and its right normal is -y, giving offsets
    // of 25 and -25 with x unchanged.
    const std::vector<engine::Vec2> straight = {{0, 0}, {100, 0}, {200, 0}};
    const auto left = LevelEdit::sideLane(straight, Lane::Left);
    const auto right = LevelEdit::sideLane(straight, Lane::Right);
    ASSERT_EQ(left.size(), 3u) << "a straight run gives one point a main point";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(left[i].y, 25);
        EXPECT_FLOAT_EQ(right[i].y, -25);
        EXPECT_FLOAT_EQ(left[i].x, straight[i].x);
    }
    // A right-angle bend gets one point for each of its two segments.
    const auto bend = LevelEdit::sideLane({{0, 0}, {100, 0}, {100, 100}}, Lane::Left);
    // The corner (100, 0) is shifted once per segment: along the first segment's normal to (100,
    // 25), and along the second's, which points to -x, to (75, 0). With one point at each end that
    // makes four.
    ASSERT_EQ(bend.size(), 4u);
    EXPECT_FLOAT_EQ(bend[1].x, 100);
    EXPECT_FLOAT_EQ(bend[1].y, 25);
    EXPECT_FLOAT_EQ(bend[2].x, 75);
    EXPECT_FLOAT_EQ(bend[2].y, 0);
}

TEST(LevelEdit, UndoAndRedoWalkTheEdits)
{
    LevelEdit edit = loaded(kSmall);
    edit.addPlace({300, 300}, true);
    edit.addDecoration("bush", {40, 50});
    // A drag is one step however many moves it makes.
    edit.begin();
    // Five moves of 2 give x 10, and the single undo below must return all the way to 0, not to 8.
    for (int i = 0; i < 5; ++i)
        edit.moveMainPoint(0, 0, {2, 0});
    edit.commit();
    EXPECT_FLOAT_EQ(edit.lane(0, LevelEdit::Lane::Main)[0].x, 10);
    ASSERT_TRUE(edit.undo());
    EXPECT_FLOAT_EQ(edit.lane(0, LevelEdit::Lane::Main)[0].x, 0);
    ASSERT_TRUE(edit.undo());
    EXPECT_TRUE(edit.decorations().empty());
    ASSERT_TRUE(edit.redo());
    EXPECT_EQ(edit.decorations().size(), 1u);
    // The redo of the drag is still waiting here, and this removal has to discard it. Three steps
    // are then left to undo: the removal, the decoration and the added place.
    edit.removePlace(0);
    EXPECT_FALSE(edit.canRedo()) << "a new edit drops what could be redone";
    ASSERT_TRUE(edit.undo());
    ASSERT_TRUE(edit.undo());
    ASSERT_TRUE(edit.undo());
    EXPECT_FALSE(edit.canUndo());
    EXPECT_FALSE(edit.isModified());
    EXPECT_EQ(edit.write(), kSmall) << "undone to the start, the file is written as it was";
    // A step that changes nothing is not one.
    edit.begin();
    edit.commit();
    EXPECT_FALSE(edit.canUndo());
    edit.begin();
    edit.movePlace(0, {50, 0});
    edit.cancel();
    EXPECT_FLOAT_EQ(edit.places()[0].position.x, 10) << "a cancelled drag is put back";
}

TEST(LevelEdit, RoutesAreAddedUpToTenAndKeepTheirNames)
{
    LevelEdit edit = loaded(kSmall);
    const int added = edit.addRoute(UnitLayer::sky);
    ASSERT_EQ(added, 1);
    // The name is the highest existing one plus one, here 3 + 1, and is separate from the index,
    // which is 1.
    EXPECT_EQ(edit.routeName(added), 4) << "past the highest name";
    EXPECT_EQ(edit.routeLayer(added), UnitLayer::sky);
    const auto main = edit.lane(added, LevelEdit::Lane::Main);
    ASSERT_EQ(main.size(), 2u);
    EXPECT_FLOAT_EQ(main[0].x, 100);
    EXPECT_FLOAT_EQ(main[1].x, 900);
    EXPECT_FLOAT_EQ(main[1].y, 384);
    EXPECT_EQ(edit.lane(added, LevelEdit::Lane::Left).size(), 2u);
    edit.removeRoute(0);
    EXPECT_EQ(edit.routeName(0), 4) << "removing a route renames no other";
    // The ASSERT also ends the loop: if a route is refused before the limit, the test stops
    // instead of spinning forever.
    while (edit.routeCount() < LevelEdit::kMaxRoutes)
        ASSERT_GE(edit.addRoute(UnitLayer::earth), 0);
    EXPECT_EQ(edit.addRoute(UnitLayer::earth), -1);
    EXPECT_EQ(edit.routeCount(), LevelEdit::kMaxRoutes);
}

TEST(LevelEdit, MissingSectionsAreAddedAndEmptiedOnesKept)
{
    // The file has neither section and is indented with tabs, so the new ones must use tabs too.
    // The unit is added first but the decorations are written first: the order does not follow the
    // calls.
    LevelEdit edit = loaded("<map>\n\t<waves/>\n</map>\n");
    edit.addUnit("golem", {120, 45.5f});
    edit.addDecoration("bush", {1, 2});
    EXPECT_EQ(edit.write(), "<map>\n\t<waves/>\n\t<decorations>\n\t\t<bush x=\"1\" y=\"2\" z=\"0\" action=\"\"/>\n"
                            "\t</decorations>\n\t<units>\n\t\t<unit name=\"golem\" pos=\"120.00x45.50\"/>\n\t</units>\n"
                            "</map>\n");

    LevelEdit routes = loaded(kSmall);
    // Removing the last route leaves an empty routes element in its old position, not a gap.
    routes.removeRoute(0);
    const std::string written = routes.write();
    EXPECT_NE(written.find("  <routes/>\n  <towerplaces>"), std::string::npos) << written;
    EXPECT_NE(written.find("<waves/>"), std::string::npos);
}

TEST(LevelEdit, AnEditedUnitWritesOnlyWhatDiffersFromTheDefaults)
{
    LevelEdit edit = loaded(R"(<map>
  <units>
    <unit name="golem" pos="1x2" additionalZorder="0" name2="" pairunitname="imp" routeindex="-1" delay="0" velocity="40" health="9"/>
    <unit name="imp" pos="5,6" routeindex="2" delay="1.5"/>
  </units>
</map>
)");
    // The edit turns 1x2 into 2.00x3.00 and drops the attributes that hold defaults:
    // additionalZorder 0, an empty name2, routeindex -1 and delay 0. The velocity and health
    // attributes stay.
    edit.moveUnit(0, {1, 1});
    // A position with a comma is read as well, but an edited unit is written with an x between the
    // numbers.
    edit.moveUnit(1, {0, 0.5f});
    const std::string written = edit.write();
    EXPECT_NE(written.find(R"(<unit name="golem" pos="2.00x3.00" pairunitname="imp" velocity="40" health="9"/>)"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(R"(<unit name="imp" pos="5.00x6.50" routeindex="2" delay="1.5"/>)"), std::string::npos)
        << written;
}

TEST(LevelEdit, RouteEditsKeepTheLaneWhole)
{
    LevelEdit edit = loaded(kSmall);
    // The new point goes after the start of segment 0, so its index is 1.
    EXPECT_EQ(edit.insertMainPoint(0, 0, {50, 10}), 1);
    EXPECT_EQ(edit.lane(0, LevelEdit::Lane::Main).size(), 3u);
    edit.removeMainPoint(0, 1);
    // The first removal took the inserted point. This one must be refused, because only two points
    // are left.
    edit.removeMainPoint(0, 1);
    EXPECT_EQ(edit.lane(0, LevelEdit::Lane::Main).size(), 2u) << "a lane keeps its start and finish";
    // Calls naming what is not there change nothing.
    edit.moveMainPoint(5, 0, {1, 1});
    // A lane of two points has only segment 0, so segment 1 does not exist.
    edit.moveSegment(0, 1, {1, 1});
    edit.movePlace(-1, {1, 1});
    edit.removeUnit(0);
    EXPECT_EQ(edit.insertMainPoint(0, 7, {0, 0}), -1);
}

TEST(LevelEdit, ATextThatIsNoLevelIsRefused)
{
    // The cases are empty text, an unclosed map, text without tags, and well-formed elements that
    // are not a map. Each must also fill in the error.
    for (const char* text : {"", "<map>", "not xml", "<a/><b/>"}) {
        LevelEdit edit;
        std::string error;
        EXPECT_FALSE(edit.load(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace
