#include "framework/TextPropertyRows.h"

#include "framework/Language.h"
#include "framework/Text.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxMenuItem.h"
#include "framework/xmlLoader.h"

namespace textrows {
namespace {

std::string localised(std::string_view value)
{
    return xmlLoader::macros::parse(Language::shared().string(value, 10));
}

void applyFont(Text& label, std::string_view value)
{
    if (value.find(".fnt") != std::string_view::npos)
        label.setBMFontFilePath(value);
    else if (value.find(".ttf") != std::string_view::npos)
        label.setTTFFontName(value);
    else
        label.setSystemFontName(value);
}

engine::TextHAlignment alignment(std::string_view value)
{
    if (value == "center")
        return engine::TextHAlignment::Center;
    if (value == "right")
        return engine::TextHAlignment::Right;
    return engine::TextHAlignment::Left;
}

bool applyToText(int id, Text& label, std::string_view value)
{
    switch (id) {
    case kStrech:
        label.setStrech(strToStrech(value));
        return true;
    case kText:
        label.setString(localised(value));
        return true;
    case kFont:
        applyFont(label, value);
        return true;
    case kFontTtf:
        label.setTTFFontName(value);
        return true;
    case kFontSize:
        label.setFontSize(strToInt(value));
        return true;
    case kTextWidth:
        label.setWidth(strToFloat(value));
        return true;
    case kTextAlign:
        label.setHorizontalAlignment(alignment(value));
        return true;
    case kEnableShadow: {
        ParamCollection params(value);
        label.enableShadow(strToColor4B(params.get("color", "000000FF")), strToSize(params.get("offset", "2x-2")),
                           strToInt(params.get("blurradius", "0")));
        return true;
    }
    case kDisableShadow:
        label.disableEffect(engine::LabelEffect::Shadow);
        return true;
    case kEnableOutline: {
        ParamCollection params(value);
        label.enableOutline(strToColor4B(params.get("color", "000000FF")), strToInt(params.get("width", "1")));
        return true;
    }
    case kDisableOutline:
        label.disableEffect(engine::LabelEffect::Outline);
        return true;
    case kEnableGlow:
        label.enableGlow(strToColor4B(value));
        return true;
    case kDisableGlow:
        label.disableEffect(engine::LabelEffect::Glow);
        return true;
    case kHotLocalisation:
        label.useLocation(strToBool(value));
        return true;
    default:
        return false;
    }
}

bool applyToItem(int id, kxMenuItem& item, std::string_view value)
{
    switch (id) {
    case kImageN:
        item.setImageNormal(value);
        return true;
    case kImageS:
        item.setImageSelected(value);
        return true;
    case kImageD:
        item.setImageDisabled(value);
        return true;
    case kText:
        item.setTextSource(xmlLoader::macros::parse(value));
        item.setText(localised(value));
        return true;
    case kFont:
        item.setFont(value);
        return true;
    case kFontTtf:
        item.setTtfFontName(value);
        return true;
    case kFontSize:
        item.setFontSize(strToInt(value));
        return true;
    case kEnabled:
        item.setEnabled(strToBool(value));
        return true;
    case kScaleEffect:
        item.setScaleEffect(strToBool(value));
        return true;
    case kSound:
        item.setSound(value);
        return true;
    default:
        return false;
    }
}

} // namespace

bool apply(int id, engine::Node* node, std::string_view value)
{
    if (auto* label = dynamic_cast<Text*>(node); label && applyToText(id, *label, value))
        return true;
    if (auto* item = dynamic_cast<kxMenuItem*>(node); item && applyToItem(id, *item, value))
        return true;
    if (id == kStrech) {
        applyStrech(*node, strToStrech(value));
        return true;
    }
    // Only a menu item can be enabled by a file; the other ids fit other
    // kinds (a UI button, say) or none and count as handled.
    return id != kEnabled;
}

} // namespace textrows
