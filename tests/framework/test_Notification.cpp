/*
 * Checks how a notification button turns a count into a visible or hidden mark and a label text.
 * The fixture loads the button from its XML file into the running scene, and the tests change its
 * parameters and read the two child nodes back. The format comes from content, so one test runs
 * the formatter over many unusual strings and then sends one through the button.
 */
#include "framework/NotificationButton.h"

#include "tests/framework/test_MenuItemFixture.h"

#include <gtest/gtest.h>

#include <climits>

using engine::IntrusivePtr;

namespace {

class NotificationTest : public sw_test::MenuItemsTest {
protected:
    IntrusivePtr<NotificationButton> load()
    {
        auto button = NotificationButton::create();
        button->load("ini/notification.xml");
        scene->addChild(button.get());
        return button;
    }
    // Gives null both when the path finds nothing and when the node found is no label.
    static engine::Label* count(NotificationButton& button)
    {
        return dynamic_cast<engine::Label*>(button.getChildByPath("mark/count"));
    }
};

TEST_F(NotificationTest, CountShowsTheMarkAndTheFormattedNumber)
{
    auto button = load();
    engine::Node* mark = button->getChildByPath("mark");
    ASSERT_TRUE(mark && count(*button));

    button->setCount(3);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(count(*button)->getString(), "3 new");

    // Zero hides the mark, yet the text is still brought up to date.
    button->setCount(0);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(count(*button)->getString(), "0 new");

    // With an empty format the bare number is shown.
    button->getParamCollection().set("notification_format", "");
    button->setCount(12);
    EXPECT_EQ(count(*button)->getString(), "12");

    // Hiding the mark by hand leaves the count and its text alone.
    button->setNotificationVisible(false);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(count(*button)->getString(), "12");
}

// The first integer conversion the formatter accepts takes the number and the remaining text is
// copied. With 7, "%d%d" gives "7%d", and "%n%d" gives "%n7" because the search goes on past an
// unknown conversion. Precision, length modifiers, a star and an oversized width are not accepted
// and stay visible.
TEST_F(NotificationTest, FormatTakesOneIntegerAndShowsTheRestAsWritten)
{
    struct Case {
        const char* format;
        int n;
        const char* shown;
    };
    const Case cases[] = {
        {"%d", 7, "7"},
        {"x%i!", 7, "x7!"},
        {"%03d", 7, "007"},
        {"%-3d|", 7, "7  |"},
        {"%d%%", 50, "50%"},
        {"%s%n", 7, "%s%n"},
        {"%d%d", 7, "7%d"},
        {"%n%d", 7, "%n7"},
        {"%x %p %f", 7, "%x %p %f"},
        {"%ld", 7, "%ld"},
        {"%*d", 7, "%*d"},
        {"%.5d", 7, "%.5d"},
        {"%99999999999d", 7, "%99999999999d"},
        {"%", 7, "%"},
        {"100%", 7, "100%"},
        {"%d", INT_MIN, "-2147483648"},
        {"no number", 7, "no number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationButton::formatCount(c.format, c.n), c.shown) << c.format;

    // And through the button, as content gives it.
    auto button = load();
    button->getParamCollection().set("notification_format", "%s%n");
    button->setCount(4);
    EXPECT_EQ(count(*button)->getString(), "%s%n");
}

TEST_F(NotificationTest, PathsThatFindNothingAreSkipped)
{
    // Created without a file, the button has no children, so both paths lead nowhere; the calls
    // just have to return.
    auto button = NotificationButton::create();
    button->getParamCollection().set("path_to_notification", "nowhere");
    button->getParamCollection().set("path_to_notification_count", "nowhere/count");
    button->setCount(5);
    button->setNotificationVisible(true);

    // A count node that is no label is left alone too.
    auto loaded = load();
    // The path now finds a node of the wrong type; the mark must still be switched on.
    loaded->getParamCollection().set("path_to_notification_count", "mark");
    loaded->setCount(5);
    EXPECT_TRUE(loaded->getChildByPath("mark")->isVisible());
}

} // namespace
