/*
 * Fills the factory's tables with small functions that turn a property's string value into a call
 * on a label or a menu item. bookTextProperties is the entry point: it books the type names and
 * hands the bookings to bookText and bookItem, which chain one row per property. The rows keep no
 * state; each parses its value with the shared format helpers and passes the result to the object
 * it is given. Text to be shown goes through localised first, for both kinds.
 */
#include "framework/TextPropertyRows.h"

#include "framework/Language.h"
#include "framework/Text.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxMenuItem.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"

namespace {

// The lookup comes first and the macros are expanded in its result, because a translated string
// may itself contain macros such as "##cost##".
std::string localised(std::string_view value)
{
    return xmlLoader::macros::parse(Language::shared().string(value, 10));
}

// Chooses the kind of font by searching the whole value, not just its ending: "fonts/a.fnt" is
// loaded as a bitmap font, "fonts/a.ttf" as a TrueType font, and a plain "Arial" is taken as a
// system font name. The test is case-sensitive, so "A.TTF" counts as a system font.
void setFont(Text& label, std::string_view value)
{
    if (value.find(".fnt") != std::string_view::npos)
        label.setBMFontFilePath(value);
    else if (value.find(".ttf") != std::string_view::npos)
        label.setTTFFontName(value);
    else
        label.setSystemFontName(value);
}

// Any value other than "center" or "right", including an empty or misspelt one, gives left
// alignment.
engine::TextHAlignment alignment(std::string_view value)
{
    if (value == "center")
        return engine::TextHAlignment::Center;
    if (value == "right")
        return engine::TextHAlignment::Right;
    return engine::TextHAlignment::Left;
}

// The "text" row passes on translated text, yet the label can still be translated again later:
// Text::setProperty stores the source before the row runs, and setString takes its argument as the
// source only while none is kept.
void bookText(kxObjectFactory::Booking<Text> text)
{
    // The rule is kept and applied again whenever the text changes.
    text.property("strech", [](Text& label, std::string_view v) { label.setStrech(strToStrech(v)); })
        .property("text", [](Text& label, std::string_view v) { label.setString(localised(v)); })
        .property("font", setFont)
        .property("fontttf", [](Text& label, std::string_view v) { label.setTTFFontName(v); })
        .property("fontsize", [](Text& label, std::string_view v) { label.setFontSize(strToInt(v)); })
        .property("textwidth", [](Text& label, std::string_view v) { label.setWidth(strToFloat(v)); })
        .property("textalign", [](Text& label, std::string_view v) { label.setHorizontalAlignment(alignment(v)); })
        .property("enableshadow",
                  [](Text& label, std::string_view v) {
                      // Each parameter has its own default, written in the format its parser
                      // reads. A value that gives only color therefore keeps the offset "2x-2" and
                      // the blurradius "0".
                      ParamCollection params(v);
                      label.enableShadow(strToColor4B(params.get("color", "000000FF")),
                                         strToSize(params.get("offset", "2x-2")),
                                         strToInt(params.get("blurradius", "0")));
                  })
        .property("disableshadow",
                  [](Text& label, std::string_view) { label.disableEffect(engine::LabelEffect::Shadow); })
        .property("enableoutline",
                  [](Text& label, std::string_view v) {
                      ParamCollection params(v);
                      label.enableOutline(strToColor4B(params.get("color", "000000FF")),
                                          strToInt(params.get("width", "1")));
                  })
        .property("disableoutline",
                  [](Text& label, std::string_view) { label.disableEffect(engine::LabelEffect::Outline); })
        .property("enableglow", [](Text& label, std::string_view v) { label.enableGlow(strToColor4B(v)); })
        .property("disableglow", [](Text& label, std::string_view) { label.disableEffect(engine::LabelEffect::Glow); })
        .property("hotlocalisation", [](Text& label, std::string_view v) { label.useLocation(strToBool(v)); });
}

// Unlike a label, whose source is stored by Text::setProperty, a menu item gets its source from
// the "text" row itself, next to the translated text.
void bookItem(kxObjectFactory::Booking<kxMenuItem> item)
{
    using Others = kxObjectFactory::OtherKinds;
    item.property("imageN", [](kxMenuItem& i, std::string_view v) { i.setImageNormal(v); })
        .property("imageS", [](kxMenuItem& i, std::string_view v) { i.setImageSelected(v); })
        .property("imageD", [](kxMenuItem& i, std::string_view v) { i.setImageDisabled(v); })
        .property("text",
                  [](kxMenuItem& i, std::string_view v) {
                      // Kept, with its macros expanded, for a later change of language.
                      i.setTextSource(xmlLoader::macros::parse(v));
                      i.setText(localised(v));
                  })
        .property("font", [](kxMenuItem& i, std::string_view v) { i.setFont(v); })
        .property("fontttf", [](kxMenuItem& i, std::string_view v) { i.setTtfFontName(v); })
        .property("fontsize", [](kxMenuItem& i, std::string_view v) { i.setFontSize(strToInt(v)); })
        // Only a menu item can be enabled by a file; other kinds may read it themselves.
        .property(
            "enabled", [](kxMenuItem& i, std::string_view v) { i.setEnabled(strToBool(v)); }, Others::pass)
        .property("scale_effect", [](kxMenuItem& i, std::string_view v) { i.setScaleEffect(strToBool(v)); })
        .property("sound", [](kxMenuItem& i, std::string_view v) { i.setSound(v); });
}

} // namespace

void bookTextProperties(kxObjectFactory& factory)
{
    bookText(factory.book<Text>("text"));
    // A second type name for the same class; no rows are chained to this booking.
    factory.book<Text>("bmlabel");
    bookItem(factory.book<kxMenuItem>("menuitem"));
}
