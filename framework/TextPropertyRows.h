// The node loader's property rows for text labels (Text) and menu items
// (kxMenuItem): the table in xmlLoader.cpp names textrows::row<id> for them.
// A row gets the macro-expanded value (valid for the call only) and reports whether the id counts as
// handled; a handled id that does not fit the node's kind has no effect.
#pragma once
#include <string_view>

namespace engine {
class Node;
}

namespace textrows {

constexpr int kStrech = 31;
constexpr int kImageN = 47;
constexpr int kImageS = 48;
constexpr int kImageD = 49;
constexpr int kText = 50;
constexpr int kFont = 51;
constexpr int kFontTtf = 53;
constexpr int kFontSize = 54;
constexpr int kTextWidth = 55;
constexpr int kTextAlign = 56;
constexpr int kEnableShadow = 57;
constexpr int kDisableShadow = 58;
constexpr int kEnableOutline = 59;
constexpr int kDisableOutline = 60;
constexpr int kEnableGlow = 61;
constexpr int kDisableGlow = 62;
constexpr int kEnabled = 64;
constexpr int kScaleEffect = 65;
constexpr int kSound = 66;
constexpr int kHotLocalisation = 101;

bool apply(int id, engine::Node* node, std::string_view value);

template <int Id>
bool row(engine::Node* node, std::string_view value)
{
    return apply(Id, node, value);
}

} // namespace textrows
