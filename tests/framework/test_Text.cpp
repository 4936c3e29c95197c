/*
 * Exercises a text label that remembers a source string and shows its translation again whenever
 * the language changes. Labels come either from a node file or from code, and rows are applied
 * through xmlLoader::setProperty(). Most language tests follow one path: set a source, switch the
 * shared Language, then read the visible string. The remaining tests cover the stretch rule, the
 * choice of font, the effects and the fallback when a font cannot be loaded.
 */
#include "framework/Text.h"

#include "framework/base/ValueFormats.h"
#include "tests/framework/test_MenuItemFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::IntrusivePtr;

namespace {

class TextTest : public sw_test::MenuItemsTest {
protected:
    // Reports a failed load without stopping, as a fatal assertion cannot be used in a function
    // that returns a value. Callers therefore check the pointer themselves.
    IntrusivePtr<Text> load(const char* file = "ini/text.xml")
    {
        auto label = xmlLoader::load_node<Text>(file);
        EXPECT_TRUE(label) << file;
        return label;
    }
    // The stretch rule changes the scale and not the content size, so the visible size is the
    // product of both.
    static engine::Size shownSize(const Text& label)
    {
        return engine::Size(label.getContentSize().width * label.getScaleX(),
                            label.getContentSize().height * label.getScaleY());
    }
    // The "min" rule: the label fills the box along one side and fits along the other.
    static void expectFits(const Text& label, engine::Size box)
    {
        // Both sides must stay within the box and at least one must reach it; the tolerance of
        // 0.01 absorbs rounding.
        engine::Size shown = shownSize(label);
        EXPECT_LE(shown.width, box.width + 0.01f);
        EXPECT_LE(shown.height, box.height + 0.01f);
        EXPECT_TRUE(std::abs(shown.width - box.width) < 0.01f || std::abs(shown.height - box.height) < 0.01f)
            << shown.width << "x" << shown.height;
    }
};

TEST_F(TextTest, LanguageChangeShowsTheSourceInTheNewLanguage)
{
    auto label = load();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getSourceString(), "greeting");
    EXPECT_EQ(label->getString(), "Hello");

    // Code may show something else for a while; the source stays.
    label->setString("Bye for now");
    EXPECT_EQ(label->getSourceString(), "greeting");

    // The translation is looked up from the source "greeting", so the temporary text is replaced.
    Language::shared().set("ru");
    EXPECT_EQ(label->getString(), "Привет");
    Language::shared().set("en");
    EXPECT_EQ(label->getString(), "Hello");
}

TEST_F(TextTest, FirstTextGivenInCodeBecomesTheSource)
{
    auto label = Text::create();
    // Only the first text becomes the source. The second one is merely shown, and the language
    // change brings back the translation of the first.
    label->setString("farewell");
    label->setString("something else");
    EXPECT_EQ(label->getSourceString(), "farewell");
    Language::shared().set("ru");
    EXPECT_EQ(label->getString(), "Пока");
}

TEST_F(TextTest, RelocalisationCanBeSwitchedOff)
{
    auto inCode = Text::create();
    inCode->setString("greeting");
    inCode->useLocation(false);
    auto fromFile = load();
    ASSERT_TRUE(fromFile);
    xmlLoader::setProperty(fromFile.get(), "hotlocalisation", "no");

    Language::shared().set("ru");
    // Text set in code is shown as given, and with relocalisation off the language change leaves
    // it that way.
    EXPECT_EQ(inCode->getString(), "greeting");
    EXPECT_EQ(fromFile->getString(), "Hello");

    // The source was kept while the feature was off, so the next language change can translate it.
    inCode->useLocation(true);
    Language::shared().set("en");
    EXPECT_EQ(inCode->getString(), "Hello");
}

TEST_F(TextTest, DestroyedLabelIsNoLongerTold)
{
    auto label = Text::create();
    label->setString("greeting");
    ASSERT_TRUE(label->isUsingLocation());
    const size_t before = Language::shared().size();
    // This was the only reference, so the label is destroyed here and has to take itself off the
    // language's list.
    label = nullptr;
    EXPECT_EQ(Language::shared().size(), before - 1);
    Language::shared().set("ru"); // must not reach the dead label
}

TEST_F(TextTest, TranslationsAreMacroExpandedAfterEveryLanguageChange)
{
    // The macro has to exist before the text is set, because the translation is expanded when it
    // is shown.
    xmlLoader::macros::set("cost", "30");
    auto label = Text::create();
    xmlLoader::setProperty(label.get(), "text", "price");
    EXPECT_EQ(label->getString(), "Cost 30");
    Language::shared().set("ru");
    EXPECT_EQ(label->getString(), "Цена 30");
}

TEST_F(TextTest, StretchRuleIsReappliedOnEveryTextChange)
{
    auto label = load();
    ASSERT_TRUE(label);
    // The same box as in the stretch rule of the loaded file.
    const engine::Size box(120, 24);
    EXPECT_FALSE(label->getStrech().empty());
    expectFits(*label, box);

    // Taken while the short text is shown; a longer one must be scaled down further to fit the
    // same box.
    const float shortScale = label->getScaleX();
    label->setString("A far longer text than the first one");
    expectFits(*label, box);
    EXPECT_LT(label->getScaleX(), shortScale);

    // A language change is a text change too.
    Language::shared().set("ru");
    expectFits(*label, box);

    // So is a new font.
    label->setFontSize(60);
    expectFits(*label, box);
}

TEST_F(TextTest, FontRowPicksTheKindByTheName)
{
    struct Case {
        const char* value;
        engine::Label::FontKind kind;
    };
    // A .fnt name selects a bitmap font and a .ttf name a TrueType font, while a bare name is
    // taken as a system font.
    const Case cases[] = {
        {"images/demo/blocky.fnt", engine::Label::FontKind::Bitmap},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", engine::Label::FontKind::TrueType},
        {"Arial", engine::Label::FontKind::System},
    };
    for (const Case& c : cases) {
        auto label = Text::create();
        xmlLoader::setProperty(label.get(), "font", c.value);
        EXPECT_EQ(label->getFontKind(), c.kind) << c.value;
    }
}

TEST_F(TextTest, LayoutAndEffectRows)
{
    auto label = Text::create();
    label->setString("Some words to wrap across lines");
    xmlLoader::setProperty(label.get(), "textwidth", "80");
    xmlLoader::setProperty(label.get(), "textalign", "center");
    EXPECT_FLOAT_EQ(label->getWidth(), 80.f);
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Center);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Top);
    xmlLoader::setProperty(label.get(), "textalign", "middle");
    // The earlier "center" does not survive: after "middle" the horizontal alignment is back to
    // Left.
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Left);

    // Only the offset given: the colour and the blur keep their defaults.
    xmlLoader::setProperty(label.get(), "enableshadow", "offset:3x-4");
    EXPECT_TRUE(label->isShadowEnabled());
    // The value is split at the "x", and the second number may carry a sign: "3x-4" gives 3 and
    // -4.
    EXPECT_EQ(label->getShadowOffset(), engine::Size(3, -4));
    EXPECT_EQ(label->getShadowColor(), engine::Color4B(0, 0, 0, 255));
    EXPECT_EQ(label->getShadowBlurRadius(), 0);
    xmlLoader::setProperty(label.get(), "disableshadow", "");
    EXPECT_FALSE(label->isShadowEnabled());

    xmlLoader::setProperty(label.get(), "enableoutline", "color:FF000080,width:2");
    EXPECT_TRUE(label->isOutlineEnabled());
    // Colours are written as red, green, blue and alpha in hex, so FF000080 is full red with alpha
    // 0x80 = 128.
    EXPECT_EQ(label->getOutlineColor(), engine::Color4B(255, 0, 0, 128));
    EXPECT_EQ(label->getOutlineSize(), 2);
    xmlLoader::setProperty(label.get(), "disableoutline", "");
    EXPECT_FALSE(label->isOutlineEnabled());

    // Takes the bare colour, without the named parts that the shadow and outline rows use.
    xmlLoader::setProperty(label.get(), "enableglow", "00FF00FF");
    EXPECT_EQ(label->getGlowColor(), engine::Color4B(0, 255, 0, 255));
    xmlLoader::setProperty(label.get(), "disableglow", "");
    EXPECT_FALSE(label->isGlowEnabled());
}

TEST_F(TextTest, InitFallsBackToTheSystemFont)
{
    // Made without create(), so that the test can call init() itself with its own arguments.
    auto bitmap = engine::make_intrusive<Text>();
    ASSERT_TRUE(bitmap->init("images/demo/blocky.fnt", "HI", 300, engine::TextHAlignment::Right));
    EXPECT_EQ(bitmap->getFontKind(), engine::Label::FontKind::Bitmap);
    EXPECT_FLOAT_EQ(bitmap->getMaxLineWidth(), 300.f);
    EXPECT_EQ(bitmap->getHorizontalAlignment(), engine::TextHAlignment::Right);

    auto missing = engine::make_intrusive<Text>();
    // A font file that cannot be found does not make init() fail: the text and the alignment are
    // kept and a system font is used.
    ASSERT_TRUE(missing->init("fonts/none.fnt", "HI", 300, engine::TextHAlignment::Center));
    EXPECT_EQ(missing->getFontKind(), engine::Label::FontKind::System);
    // The qualified call reaches the accessor of the base label, whatever Text itself offers under
    // that name.
    EXPECT_EQ(missing->engine::Label::getSystemFontName(), "Arial");
    EXPECT_FLOAT_EQ(missing->engine::Label::getFontSize(), 27.f);
    EXPECT_EQ(missing->getString(), "HI");
    EXPECT_EQ(missing->getHorizontalAlignment(), engine::TextHAlignment::Center);
}

} // namespace
