// The garage drawn by the OpenGL renderer on an offscreen context, with the
// first unit and its first upgrade selected: the slots show their icons, the
// info panel its figures and the learn button.
#include "battle/score/ScoreCounter.h"
#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/kxMenuItem.h"
#include "framework/kxObjectFactory.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/screen/UpgradeLayer.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

namespace {
using namespace engine;
using sw_test::pixelAt;

// At a scale of 0.5 the frame covers 1366 by 768 scene units. World positions are multiplied by
// the scale to find their pixel, so (200, 100) becomes (100, 50).
constexpr int kWidth = 683, kHeight = 384;
constexpr float kScale = 0.5f;

// Sets up three slot states to compare in one frame: slot 0 selected but not learned, slot 1
// learned, slot 2 neither. With 10 crystals and the price of slot 0 within reach, the panel also
// has its cost and learn button to draw.
class GarageRender : public sw_test::OffscreenGLTest<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the setup would go on with no usable context.
        if (HasFatalFailure())
            return;
        __userdata::reset();
        DataStorage::shared().load();
        ModelStorage::shared().load();
        ModelStorage::shared().learn("scorp", "scorp_range");
        ScoreCounter::shared().clear();
        ScoreCounter::shared().setMoney(kScoreCrystals, 10, false);
        // No game launch runs here to book the type, so it is booked before the file is loaded by
        // that name.
        kxObjectFactory::shared().book<UpgradeLayer>("upgradelayer");
        layer = xmlLoader::load_node<UpgradeLayer>(UpgradeLayer::kFile);
        ASSERT_TRUE(layer);
        runEmptyScene()->addChild(layer.get());
        layer->selectUpgrade(0, dynamic_cast<kxMenuItem*>(layer->getChildByPath("upgrades/0")));
    }
    void TearDown() override
    {
        // The fixture's reference goes before the base class takes its environment down.
        layer = nullptr;
        OffscreenGLTest::TearDown();
        __userdata::reset();
        // The storages are shared by the whole process. Loading again replaces the model in which
        // scorp_range was learned, so later tests do not start with it.
        ModelStorage::shared().load();
    }

    // The frame's pixel under a point of a node.
    Color4B at(const Image& image, const std::string& path, Vec2 offset = Vec2())
    {
        // The path is used without a null check, so it must name an existing node.
        const Vec2 p = layer->getChildByPath(path)->convertToWorldSpace(offset) * kScale;
        return pixelAt(image, static_cast<int>(p.x), static_cast<int>(p.y));
    }

    // Dark, text-coloured pixels over a label's box.
    int darkPixelsOver(const Image& image, const std::string& path)
    {
        auto* label = dynamic_cast<Label*>(layer->getChildByPath(path));
        // A missing label gives -1, which fails the caller's "more than 20" check instead of
        // crashing.
        if (!label)
            return -1;
        const Size size = label->getContentSize();
        const Vec2 a = label->convertToWorldSpace(Vec2(0, 0)) * kScale;
        const Vec2 b = label->convertToWorldSpace(Vec2(size.width, size.height)) * kScale;
        int dark = 0;
        // The box is clamped to the frame so no pixel outside the image is read. The + 1 takes in
        // the pixel a box edge only partly covers: an edge at 100.4 includes row 100.
        for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(kHeight, static_cast<int>(b.y) + 1); ++y)
            for (int x = std::max(0, static_cast<int>(a.x)); x < std::min(kWidth, static_cast<int>(b.x) + 1); ++x) {
                const Color4B p = pixelAt(image, x, y);
                // All three channels must be low. The parchment, at 246, 231, 200, is far above
                // these limits, so the background is not counted.
                if (p.r < 110 && p.g < 100 && p.b < 90)
                    ++dark;
            }
        return dark;
    }

    IntrusivePtr<UpgradeLayer> layer;
};

TEST_F(GarageRender, ASelectedUnitShowsItsSlotsFiguresAndTheLearnButton)
{
    stepFrames(1);
    Image image = gl->readPixels();
    // Naming a file in this variable keeps the frame for a look by eye; the checks do not depend
    // on it.
    if (const char* keep = std::getenv("SW_KEEP_SCREENSHOT"))
        image.saveToPNG(keep);

    struct Spot {
        const char* what;
        std::string path;
        Vec2 offset;
        Color4B colour;
    };
    // Offsets from the item's origin (its lower left corner) into a plain part of the picture.
    const Spot spots[] = {
        {"selected slot, learned colours", "upgrades/0", Vec2(16, 60), Color4B(0x9b, 0x6a, 0x3c, 255)},
        {"learned slot", "upgrades/1", Vec2(16, 60), Color4B(0x9b, 0x6a, 0x3c, 255)},
        {"slot not learned, greyed", "upgrades/2", Vec2(16, 60), Color4B(0xa7, 0xa3, 0x9b, 255)},
        {"empty slot frame", "frames/4", Vec2(20, 54), Color4B(0xe6, 0xcf, 0xa3, 255)},
        {"info parchment", "info/panel", Vec2(24, 440), Color4B(0xf6, 0xe7, 0xc8, 255)},
        {"chosen unit's button", "towers/scorp", Vec2(10, 56), Color4B(0xf2, 0xc1, 0x4e, 255)},
        {"other unit's button", "towers/mortar", Vec2(10, 56), Color4B(0xc8, 0x9a, 0x62, 255)},
        {"learn button", "info/upgrade_selected/button_upgrade", Vec2(30, 30), Color4B(0x86, 0xc5, 0x5a, 255)},
    };
    for (const Spot& spot : spots) {
        const Color4B p = at(image, spot.path, spot.offset);
        // The channels are printed as int because a byte would come out as a character.
        EXPECT_TRUE(sw_test::near(p, spot.colour, 14))
            << spot.what << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b);
    }
    // This shows that some text was drawn over each label's box, not that it reads correctly.
    for (const char* line : {"info/name", "info/damage", "info/rate", "info/radius", "info/critvalue", "info/cost",
                             "info/upgrade_selected/name", "info/upgrade_selected/cost"})
        EXPECT_GT(darkPixelsOver(image, line), 20) << line;
}

} // namespace
