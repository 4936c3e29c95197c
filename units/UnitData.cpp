#include "units/UnitData.h"

#if __has_include("progress/model/DataStorage.h")
#error "replace the stand-in"
#else
// Stand-in until the upgrade data lands: every name is known, with neutral figures.
bool readUnitFigures(const std::string& name, unsigned level, UnitFigures& out)
{
    out = UnitFigures{};
    out.health = 1;
    return !name.empty();
}
#endif
