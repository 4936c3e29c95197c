// The text forms of values in the game's XML files: numbers, booleans,
// points (with screen-relative prefixes and "add:" offsets), sizes,
// rectangles, colours, blend modes and stretch rules. Every parser accepts
// any text and falls back to a plain default on nonsense.
#pragma once
#include "engine/base/Math.h"
#include "engine/render/RenderTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The design resolution that screen-relative points are measured against:
// the director's, unless a test (or a tool without a window) pins another;
// std::nullopt lets the director's through again.
[[nodiscard]] engine::Size designResolution();
void setDesignResolutionOverride(std::optional<engine::Size> size);

// Decimal; empty or non-numeric text gives 0, out-of-range values are clamped.
[[nodiscard]] int strToInt(std::string_view text);
// Decimal, or "a..b" for a uniformly random value in [a, b) from lrand48.
[[nodiscard]] float strToFloat(std::string_view text);
// "yes", "Yes", "true" and "True" are true; anything else is false.
[[nodiscard]] bool strToBool(std::string_view text);
[[nodiscard]] std::string boolToStr(bool value);

// "XxY", optionally with a screen prefix ("frame:", "right:", "top:",
// "righttop:", "halfbottom:", "halftop:", "lefthalf:", "righthalf:") and
// followed by "add:" and another point. No "x" gives (0, 0).
[[nodiscard]] engine::Vec2 strToPoint(std::string_view text);
[[nodiscard]] engine::Size strToSize(std::string_view text);
// "point,size"; a missing part is zero.
[[nodiscard]] engine::Rect strToRect(std::string_view text);
// "RRGGBB"; empty text is white, missing digit pairs are 0.
[[nodiscard]] engine::Color3B strToColor3B(std::string_view text);
// "RRGGBBAA"; empty text is opaque white, missing colour pairs are 0 and a
// missing alpha is opaque.
[[nodiscard]] engine::Color4B strToColor4B(std::string_view text);

using BlendFunc = engine::BlendFunc;

// "additive", "disable", "alphapremultiplied", "alphanonpremultiplied";
// anything else is "disable".
[[nodiscard]] BlendFunc strToBlendFunc(std::string_view text);

// "a,b,c" into its names; empty entries are skipped, nothing is trimmed.
[[nodiscard]] std::vector<std::string> strToList(std::string_view text);

// A rule that scales a node towards a target size: "WxH:mode[limits]" with
// mode "min", "max", "x", "y" or "xy" and optional limits "maxx", "maxu"
// (the y maximum), "minx", "miny" as a parameter collection.
struct Strech {
    enum class Mode { none, min, max, x, y, xy };

    engine::Size boundingSize;
    Mode mode = Mode::none;
    std::optional<float> maxScaleX, maxScaleY, minScaleX, minScaleY;

    [[nodiscard]] bool empty() const { return mode == Mode::none; }
};

[[nodiscard]] Strech strToStrech(std::string_view text);

namespace detail {
struct StrechScale {
    float x, y;
};
// The new scale for content of size w x h now scaled (x, y); nullopt when
// the rule changes nothing.
std::optional<StrechScale> strechScale(const Strech& rule, engine::Size content, float scaleX, float scaleY);
} // namespace detail

namespace engine {
class Node;
}

// Follows "/"-separated names from node: ".." is the parent, "." the node
// itself, any other name the child of that name. In a path that starts with
// "/" an empty part is the node's scene (the running scene when the node is
// in none); elsewhere an empty part finds nothing. None when a step fails.
[[nodiscard]] engine::Node* getNodeByPath(engine::Node* node, std::string_view path);

// Works on anything with getContentSize(), getScaleX/Y() and setScaleX/Y().
// A mirrored node (negative scale) stays mirrored, and the limits bound the
// size of the scale, not its sign.
template <class NodeLike>
void applyStrech(NodeLike& node, const Strech& rule)
{
    auto scale = detail::strechScale(rule, node.getContentSize(), node.getScaleX(), node.getScaleY());
    if (!scale)
        return;
    node.setScaleX(scale->x);
    node.setScaleY(scale->y);
}
