// Layer, type and radius of a unit read from its file alone, without
// building the unit; kept for the rest of the run once asked.
#pragma once
#include "framework/base/Singlton.h"
#include "units/UnitTypes.h"

#include <map>
#include <string>
#include <string_view>

class kxUnitInfo : public Singlton<kxUnitInfo> {
public:
    struct Info {
        UnitLayer layer = UnitLayer::earth;
        UnitType type = UnitType::other;
        float radius = 0;
    };

    // A chain of templates is followed this far at most.
    static constexpr int kMaxTemplateSteps = 16;

    // A name without a file gives earth, other and 0.
    const Info& info(const std::string& name);
    // Forgets what was read (tests, content reloads).
    void clear() { m_infos.clear(); }

private:
    friend class Singlton<kxUnitInfo>;
    kxUnitInfo() = default;

    [[nodiscard]] static Info fetch(const std::string& name);

    std::map<std::string, Info, std::less<>> m_infos;
};
