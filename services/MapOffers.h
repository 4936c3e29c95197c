// What the world map offers on entry besides the levels: quest icons, the
// daily award, the bank's promotion, the rating request. None of it exists
// yet; each piece installs itself here, a null install puts the default back.
#pragma once

namespace engine {
class Scene;
}

class MapOffers {
public:
    virtual ~MapOffers() = default;
    // Whether the map shows quest icons at all; their menu is hidden otherwise.
    [[nodiscard]] virtual bool hasQuests() const { return false; }
    // The map scene came on the stage; may push a window on it.
    virtual void onMapEntered(engine::Scene& scene) {}

    [[nodiscard]] static MapOffers& get();
    static void install(MapOffers* offers);
};
