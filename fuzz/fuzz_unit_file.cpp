// Unit files from hostile bytes: the bytes are written as a unit file, built
// into a unit with the bundled content's upgrade data, and the unit runs a
// second of battle against a target, bullets and all.
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "units/Unit.h"
#include "units/UnitBoard.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds what the unit fires and lets it fly.
class FuzzBoard : public UnitBoard {
public:
    void addUnit(const engine::IntrusivePtr<Unit>& unit) override
    {
        // Past 64 units a new one is silently dropped, so bullets or units that keep spawning
        // others cannot make a run grow without bound.
        if (units.size() < 64)
            units.push_back(unit);
    }
    void death(Unit* unit) override
    {
        // The list may hold the last reference, and erasing it would destroy the unit inside this
        // call; keep puts that off until the function returns.
        engine::IntrusivePtr<Unit> keep(unit);
        std::erase_if(units, [unit](const auto& u) { return u.get() == unit; });
    }
    [[nodiscard]] bool isOnBoard(const Unit* unit) const override
    {
        return std::any_of(units.begin(), units.end(), [unit](const auto& u) { return u.get() == unit; });
    }
    void applyDamageBySector(Unit*) override {}
    [[nodiscard]] engine::IntrusivePtr<Unit> getUnitByName(std::string_view name) const override
    {
        for (const auto& u : units)
            if (u->getName() == name)
                return u;
        return nullptr;
    }
    void createEffect(Unit*, Unit*, std::string_view) override {}
    void addObject(engine::Node*, int) override {}

    std::vector<engine::IntrusivePtr<Unit>> units;
};

const fs::path& workDirectory()
{
    // Runs once per process. The process id in the name keeps fuzzers running side by side from
    // overwriting each other's unit.xml.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("stonewatch-fuzz-unit-" + std::to_string(::getpid()));
        fs::create_directories(d);
        auto& files = engine::FileUtils::shared();
        files.setResourceRoot(SW_CONTENT_DIR);
        files.setSearchPaths({""});
        // The player's model file is written on first use; keep it out of the working directory.
        files.setWritablePath(d.string() + "/");
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;
    const fs::path file = workDirectory() / "unit.xml";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        FuzzBoard board;
        engine::IntrusivePtr<Unit> unit = Unit::create(workDirectory().string(), "unit.xml", nullptr, &board);
        engine::IntrusivePtr<Unit> target = Unit::create("ini/units", "ghoul.xml", nullptr, &board);
        if (unit && target) {
            board.units = {unit, target};
            unit->setPosition(100, 100);
            target->setPosition(140, 100);
            unit->move();
            for (int frame = 0; frame < 60; ++frame) {
                unit->capture_targets(frame < 40 ? Unit::Targets{target} : Unit::Targets{});
                const auto snapshot = board.units;
                for (const auto& u : snapshot)
                    u->update(1.f / 60);
            }
            unit->stop();
            unit->die();
            unit->update(1.f / 60);
            unit->clear();
        }
        for (const auto& u : std::vector(board.units))
            u->clear();
    }
    engine::AutoreleasePool::shared().drain();
    return 0;
}
