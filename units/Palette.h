// The colours that tell things apart in a battle (health bars, range circles,
// shot beams), in the usual set and in one told apart in the common forms of
// colour blindness: blue against orange instead of green against red. The
// player's choice is the common user-data flag "colourblind".
#pragma once
#include "engine/base/Math.h"

#include <string_view>

struct Palette {
    engine::Color3B healthLeft;
    engine::Color3B healthLost;
    engine::Color3B rangeTint;
    engine::Color3B beam;
};

inline constexpr std::string_view kColourBlindKey = "colourblind";

[[nodiscard]] const Palette& paletteFor(bool colourBlind);
// The palette of the player's choice.
[[nodiscard]] const Palette& currentPalette();
