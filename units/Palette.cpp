#include "units/Palette.h"

#include "progress/store/UserData.h"

const Palette& paletteFor(bool colourBlind)
{
    static const Palette usual{{0, 192, 0}, {220, 0, 0}, {255, 255, 255}, {255, 0, 0}};
    // Sky blue, vermilion and yellow stay apart for red-, green- and blue-weak eyes alike.
    static const Palette apart{{86, 180, 233}, {213, 94, 0}, {86, 180, 233}, {240, 228, 66}};
    return colourBlind ? apart : usual;
}

const Palette& currentPalette() { return paletteFor(UserData::shared().commondata_get<bool>(kColourBlindKey, false)); }
