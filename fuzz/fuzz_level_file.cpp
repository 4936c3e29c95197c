// Level files from hostile bytes: the bytes are read as a level file (plain
// or masked) into a board that runs with the bundled units and upgrade data;
// every wave is called as soon as it is announced, for 60 frames.
#include "battle/BattleEvents.h"
#include "battle/ObjectsLayer.h"
#include "battle/WaveGenerator.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/kxObjectFactory.h"
#include "progress/store/ProtectedFiles.h"

#include <cstdint>
#include <cstdlib>

namespace {

void boot()
{
    static const bool booted = [] {
        engine::setLogEcho(false);
        auto& files = engine::FileUtils::shared();
        files.setResourceRoot(SW_CONTENT_DIR);
        files.setSearchPaths({""});
        registerBattleEvents(kxObjectFactory::shared());
        return true;
    }();
    (void)booted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    boot();
    const CryptoData bytes(std::vector<uint8_t>(data, data + size));
    pugi::xml_document doc = loadDocFromData(bytes, "fuzz level");
    const GameMode mode = size % 2 == 0 ? GameMode::normal : GameMode::hard;
    {
        engine::IntrusivePtr<ObjectsLayer> layer = engine::make_intrusive<ObjectsLayer>();
        GameBoard& board = layer->getGameBoard();
        board.loadLevel(1, mode, doc.document_element(), "fuzz level");
        auto& scheduler = engine::Director::shared().getScheduler();
        for (int frame = 0; frame < 60; ++frame) {
            if (!layer->getWaveCalls().empty())
                layer->startWave(0);
            scheduler.update(1.f / 60);
            layer->update(1.f / 60);
        }
        for (const auto& unit : board.getUnits()) {
            if (!board.isOnBoard(unit.get()))
                std::abort();
        }
        board.clear();
        scheduler.unscheduleAll();
    }
    WaveGenerator::shared().clear();
    engine::AutoreleasePool::shared().drain();
    return 0;
}
