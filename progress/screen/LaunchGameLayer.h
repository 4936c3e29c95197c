// The level launch dialog: what one, two and three stars would pay in its mode,
// the normal or hard mode, and the start button, which goes through the
// loading scene into the battle.
#pragma once
#include "framework/LayerExt.h"

class LaunchGameLayer : public LayerExt {
public:
    static constexpr const char* kPath = "ini/layers/gamemode.xml";

    static engine::IntrusivePtr<LaunchGameLayer> create(unsigned index);
    using LayerExt::init;
    bool init(unsigned index);

    kxCallback get_callback_by_description(std::string_view description) override;

    [[nodiscard]] unsigned getLevelIndex() const { return m_index; }
    [[nodiscard]] int getMode() const { return m_mode; }
    void setMode(int mode);
    void showRewards();
    void startGame();

private:
    unsigned m_index = 0;
    int m_mode = 0;
    bool m_starting = false;
    bool m_loaded = false;
};
