// The battle's pause window, also the world map's settings window: resume,
// restart, quit, and the music and sound switches (each shown as the item for
// its current state). The Back key resumes.
#pragma once
#include "framework/LayerExt.h"

class GamePauseLayer : public LayerExt {
public:
    static constexpr const char* kPath = "ini/gamescene/pause.xml";

    static engine::IntrusivePtr<GamePauseLayer> create(std::string_view path);
    using LayerExt::init;
    bool init(std::string_view path);

    kxCallback get_callback_by_description(std::string_view description) override;
    void disappearance(bool force) override;
    void gp_checkAudio();

private:
    void resume();
    void show(std::string_view path, bool visible);
};
