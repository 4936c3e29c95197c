// The battle's pause window, also the world map's settings window: resume,
// restart, quit, the music and sound switches (each shown as the item for its
// current state) with their volume sliders, full screen and the language.
// The Back key resumes.
#pragma once
#include "engine/nodes/MenuItem.h"
#include "framework/LayerExt.h"

#include <functional>

class GamePauseLayer : public LayerExt {
public:
    static constexpr const char* kPath = "ini/gamescene/pause.xml";

    // The application's full-screen switch (it sits above the battle screens).
    inline static std::function<void(engine::MenuItem*)> SwitchScreenMode;
    inline static std::function<bool()> IsFullscreen;

    static engine::IntrusivePtr<GamePauseLayer> create(std::string_view path);
    ~GamePauseLayer() override;
    using LayerExt::init;
    bool init(std::string_view path);

    kxCallback get_callback_by_description(std::string_view description) override;
    void disappearance(bool force) override;
    void gp_checkAudio();

private:
    void resume();
    void show(std::string_view path, bool visible);
    void showSwitches();
};
