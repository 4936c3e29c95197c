// The view of a real desktop window: title and full-screen changes go to the
// SDL window, and the frame size follows the window's drawable size. The host
// creates it with the window and reports resizes through onWindowResized.
#pragma once
#include "engine/platform/View.h"

struct SDL_Window;

namespace engine {

class DesktopView : public View {
public:
    explicit DesktopView(SDL_Window* window);

    // Asks the window for this size; the frame follows once the window has it.
    void setFrameSize(Size size) override;
    void setTitle(const std::string& title) override;
    void setFullscreen(bool fullscreen) override;
    [[nodiscard]] bool isHeadless() const override { return false; }

    // The window changed size (by the user, the window manager or full screen).
    void onWindowResized();
    [[nodiscard]] SDL_Window* getWindow() const { return m_window; }

private:
    SDL_Window* m_window;
};

} // namespace engine
