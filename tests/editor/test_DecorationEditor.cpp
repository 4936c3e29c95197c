/*
 * Checks that every name the decoration editor offers has an animation XML file behind it, and
 * that the plain-identifier check accepts letters, digits and underscores but no leading digit.
 */
#include "editor/DecorationEditor.h"
#include "engine/resources/FileUtils.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DecorationPalette : public sw_test::HeadlessTest {};

TEST_F(DecorationPalette, OffersEveryDecorationTheGameHasAFileFor)
{
    const std::vector<std::string> names = DecorationEditor::available();
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "bush"), names.end());
    for (const std::string& name : names)
        EXPECT_TRUE(engine::FileUtils::shared().isFileExist("ini/maps/animations/" + name + ".xml")) << name;
}

TEST(PlainIdentifier, LettersDigitsAndUnderscoresNotLeadingWithADigit)
{
    struct Case {
        const char* name;
        bool plain;
    };
    // A decoration's name becomes part of a file path, where "../data" would leave the animations
    // folder, and "a b" could not stand as an XML tag.
    for (const Case c : {Case{"bush", true}, Case{"tree_oak_1", true}, Case{"_x", true}, Case{"", false},
             Case{"1tree", false}, Case{"../data", false}, Case{"a b", false}, Case{"a.b", false},
             Case{"a;rm", false}})
        EXPECT_EQ(isPlainIdentifier(c.name), c.plain) << c.name;
}

} // namespace
