/*
 * Parses the text values of XML attributes into numbers, points, sizes, rectangles, colours, lists
 * and stretch rules, and finds nodes by path. The compound forms are built from the simple ones:
 * rectangles and sizes go through strToPoint, whose coordinates go through strToFloat, so a
 * coordinate can itself be a random range. Screen prefixes are resolved while parsing, against the
 * design resolution of that moment, so the result does not follow a later change. A stretch rule
 * is used in two steps: strToStrech reads it, and strechScale later turns it into a scale for
 * given content.
 */
#include "framework/base/ValueFormats.h"

#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "framework/base/ParamCollection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

using engine::Color3B;
using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// While empty, designResolution() asks the director on every call.
std::optional<Size> g_designOverride;


float parseNumber(std::string_view text)
{
    if (text.empty())
        return 0;
    // Plain decimals without a copy; strtof keeps the last word on the rest
    // (spaces, a sign, hex, inf, overflow).
    const char* end = text.data() + text.size();
    float value = 0;
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // A stop at 'x' may mean hex: from_chars reads only the 0 of "0x10", while strtof reads 16.
    // Other trailing text is ignored, so "12abc" gives 12.
    if (error == std::errc() && (stop == end || (*stop != 'x' && *stop != 'X')))
        return value;
    // strtof needs a terminated string, which a view does not promise.
    std::string copy(text);
    return std::strtof(copy.c_str(), nullptr);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Not 0, so that hexPair can tell a non-digit from the digit 0.
    return -1;
}

// The leading hex digits of the pair; none reads as 0.
uint8_t hexPair(std::string_view text, size_t index, uint8_t missing)
{
    if (index >= text.size())
        return missing;
    const int high = hexDigit(text[index]);
    if (high < 0)
        return 0;
    // A lone digit is the value itself, not the high half: "F" gives 15, not 240.
    const int low = index + 1 < text.size() ? hexDigit(text[index + 1]) : -1;
    return static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
}

using Place = Vec2 (*)(Vec2 p, Size screen);

struct ScreenPrefix {
    std::string_view prefix;
    Place place;
};

// Offsets are added to the named edge or centre, so one that points inwards from the right or top
// is negative: at 960x640, "right:-10x20" is (950, 20). "frame:" multiplies instead:
// "frame:0.5x0.5" is (480, 320). The closing colon keeps "right:" from matching "righttop:", so
// the order of entries does not matter.
constexpr ScreenPrefix kScreenPrefixes[] = {
    {"frame:", [](Vec2 p, Size s) { return Vec2(p.x * s.width, p.y * s.height); }},
    {"right:", [](Vec2 p, Size s) { return Vec2(s.width + p.x, p.y); }},
    {"top:", [](Vec2 p, Size s) { return Vec2(p.x, s.height + p.y); }},
    {"righttop:", [](Vec2 p, Size s) { return Vec2(s.width + p.x, s.height + p.y); }},
    {"halfbottom:", [](Vec2 p, Size s) { return Vec2(s.width / 2 + p.x, p.y); }},
    {"halftop:", [](Vec2 p, Size s) { return Vec2(s.width / 2 + p.x, s.height + p.y); }},
    {"lefthalf:", [](Vec2 p, Size s) { return Vec2(p.x, s.height / 2 + p.y); }},
    {"righthalf:", [](Vec2 p, Size s) { return Vec2(s.width + p.x, s.height / 2 + p.y); }},
};

Vec2 plainPoint(std::string_view text)
{
    size_t x = text.find('x');
    if (x == std::string_view::npos)
        return {};
    // The split is at the first 'x', so "0x10" is the point (0, 10) here and never a hex number.
    // Braces evaluate left to right, so with two ranges x is drawn before y.
    return {strToFloat(text.substr(0, x)), strToFloat(text.substr(x + 1))};
}

Vec2 placedPoint(std::string_view text)
{
    for (const ScreenPrefix& screen : kScreenPrefixes) {
        if (text.starts_with(screen.prefix))
            return screen.place(plainPoint(text.substr(screen.prefix.size())), designResolution());
    }
    return plainPoint(text);
}

std::optional<float> limit(const ParamCollection& params, std::string_view key)
{
    // An absent key must stay distinct from a limit of 0, which would be applied.
    if (!params.has(key))
        return std::nullopt;
    return strToFloat(params.get(key));
}

} // namespace

Size designResolution()
{
    if (g_designOverride)
        return *g_designOverride;
    return engine::Director::shared().getWinSize();
}

void setDesignResolutionOverride(std::optional<Size> size) { g_designOverride = size; }

int strToInt(std::string_view text)
{
    if (text.empty())
        return 0;
    long long value = 0;
    // As for numbers above: strtoll only for what from_chars does not take.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        std::string copy(text);
        value = std::strtoll(copy.c_str(), nullptr, 10);
    }
    // Clamped before narrowing: "3000000000" fits a long long and becomes 2147483647.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

float strToFloat(std::string_view text)
{
    // The first ".." splits the range, so "0...5" runs from 0 to 0.5. Each call draws anew, so
    // parsing the same range twice can give two values.
    size_t dots = text.find("..");
    if (dots == std::string_view::npos)
        return parseNumber(text);
    float a = parseNumber(text.substr(0, dots));
    float b = parseNumber(text.substr(dots + 2));
    float value = engine::randomRange(a, b);
    // Rounding to float can land on b itself; the range is half-open.
    if (a < b && value >= b)
        value = std::nextafter(b, a);
    return value;
}

bool strToBool(std::string_view text) { return text == "yes" || text == "Yes" || text == "true" || text == "True"; }

std::string boolToStr(bool value) { return value ? "yes" : "no"; }

Vec2 strToPoint(std::string_view text)
{
    // Both the screen prefixes and "add:" end in a colon; a point without one is plain.
    if (text.find(':') == std::string_view::npos)
        return plainPoint(text);
    Vec2 sum;
    // Each part may carry its own prefix: at a width of 960, "right:-10x0add:0x5" sums (950, 0)
    // and (0, 5). The return has to come before remove_prefix, since npos + 4 would wrap around.
    for (;;) {
        size_t add = text.find("add:");
        sum += placedPoint(text.substr(0, add));
        if (add == std::string_view::npos)
            return sum;
        text.remove_prefix(add + 4);
    }
}

Size strToSize(std::string_view text) { return Size(strToPoint(text)); }

Rect strToRect(std::string_view text)
{
    size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return Rect(strToPoint(text), Size());
    return Rect(strToPoint(text.substr(0, comma)), strToSize(text.substr(comma + 1)));
}

Color3B strToColor3B(std::string_view text)
{
    if (text.empty())
        return Color3B::white();
    return {hexPair(text, 0, 0), hexPair(text, 2, 0), hexPair(text, 4, 0)};
}

Color4B strToColor4B(std::string_view text)
{
    if (text.empty())
        return {255, 255, 255, 255};
    return {hexPair(text, 0, 0), hexPair(text, 2, 0), hexPair(text, 4, 0), hexPair(text, 6, 255)};
}

std::vector<std::string> strToList(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The last part sets start to size + 1, which ends the loop; a trailing comma gives one more,
    // empty part, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

BlendFunc strToBlendFunc(std::string_view text)
{
    if (text == "additive")
        return BlendFunc::additive();
    if (text == "alphapremultiplied")
        return BlendFunc::alphaPremultiplied();
    if (text == "alphanonpremultiplied")
        return BlendFunc::alphaNonPremultiplied();
    return BlendFunc::disable();
}

Strech strToStrech(std::string_view text)
{
    Strech rule;
    size_t bracket = text.find('[');
    // Cutting at the bracket first keeps the colons of the limits out of the search. The last
    // remaining colon is then the one before the mode, as the size may have a prefix of its own:
    // "frame:1x1:min".
    std::string_view head = text.substr(0, bracket);
    size_t colon = head.rfind(':');
    if (colon == std::string_view::npos)
        return rule;

    std::string_view mode = head.substr(colon + 1);
    if (mode == "min")
        rule.mode = Strech::Mode::min;
    else if (mode == "max")
        rule.mode = Strech::Mode::max;
    else if (mode == "x")
        rule.mode = Strech::Mode::x;
    else if (mode == "y")
        rule.mode = Strech::Mode::y;
    else if (mode == "xy")
        rule.mode = Strech::Mode::xy;
    else
        return rule;
    rule.boundingSize = strToSize(head.substr(0, colon));

    if (bracket != std::string_view::npos) {
        size_t close = text.find(']', bracket);
        // Without a closing bracket the limits run to the end of the text.
        size_t length = close == std::string_view::npos ? std::string_view::npos : close - bracket - 1;
        ParamCollection params(text.substr(bracket + 1, length));
        rule.maxScaleX = limit(params, "maxx");
        rule.maxScaleY = limit(params, "maxu");
        rule.minScaleX = limit(params, "minx");
        rule.minScaleY = limit(params, "miny");
    }
    return rule;
}

std::optional<detail::StrechScale> detail::strechScale(const Strech& rule, Size content, float scaleX, float scaleY)
{
    // Empty content would divide by zero below.
    if (rule.empty() || content.width == 0 || content.height == 0)
        return std::nullopt;
    float sx = rule.boundingSize.width / content.width;
    float sy = rule.boundingSize.height / content.height;

    // Work on magnitudes and put the signs back at the end, so neither the
    // mode nor a limit turns a mirrored node around.
    float x = std::fabs(scaleX);
    float y = std::fabs(scaleY);
    // The result replaces the old scale. Content of 100x50 in a 200x200 bound gives ratios 2 and
    // 4: "min" scales both axes by 2, "max" both by 4, and "x" sets x to 2 and leaves y as it was.
    switch (rule.mode) {
    case Strech::Mode::min:
        x = y = std::min(sx, sy);
        break;
    case Strech::Mode::max:
        x = y = std::max(sx, sy);
        break;
    case Strech::Mode::x:
        x = sx;
        break;
    case Strech::Mode::y:
        y = sy;
        break;
    case Strech::Mode::xy:
        x = sx;
        y = sy;
        break;
    case Strech::Mode::none:
        return std::nullopt;
    }
    // Limits act on each axis alone, also on one the mode left untouched, and can make a uniform
    // scale uneven. The minimum comes last, so it wins over a smaller maximum.
    if (rule.maxScaleX)
        x = std::min(x, std::fabs(*rule.maxScaleX));
    if (rule.maxScaleY)
        y = std::min(y, std::fabs(*rule.maxScaleY));
    if (rule.minScaleX)
        x = std::max(x, std::fabs(*rule.minScaleX));
    if (rule.minScaleY)
        y = std::max(y, std::fabs(*rule.minScaleY));
    return StrechScale{scaleX < 0 ? -x : x, scaleY < 0 ? -y : y};
}

engine::Node* getNodeByPath(engine::Node* node, std::string_view path)
{
    const bool fromScene = path.starts_with('/');
    size_t start = 0;
    // A null node ends the walk, whether passed in or left by a failed step. An empty path still
    // runs once, with an empty part, and so finds nothing.
    while (node && start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos)
            slash = path.size();
        std::string_view part = path.substr(start, slash - start);
        // Advanced before the part is looked at, so that the continue for "." cannot loop forever.
        start = slash + 1;

        if (part == ".")
            continue;
        if (part == "..") {
            node = node->getParent();
        } else if (part.empty()) {
            // The leading "/" yields an empty first part, which jumps to the scene. A trailing "/"
            // yields one too: "a/" finds nothing, while "/a/" ends at the scene again.
            if (!fromScene)
                return nullptr;
            engine::Node* scene = node->getScene();
            node = scene ? scene : engine::Director::shared().getRunningScene();
        } else {
            node = node->getChildByName(part);
        }
    }
    return node;
}
