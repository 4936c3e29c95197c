#include "engine/backend/DesktopView.h"

#include "engine/base/Log.h"

#include <SDL2/SDL.h>

namespace engine {

DesktopView::DesktopView(SDL_Window* window) : m_window(window)
{
    if (m_window)
        View::setTitle(SDL_GetWindowTitle(m_window));
    onWindowResized();
}

void DesktopView::setFrameSize(Size size)
{
    if (m_window && size.width >= 1 && size.height >= 1 && !isFullscreen())
        SDL_SetWindowSize(m_window, static_cast<int>(size.width), static_cast<int>(size.height));
    onWindowResized();
}

void DesktopView::setTitle(const std::string& title)
{
    View::setTitle(title);
    if (m_window)
        SDL_SetWindowTitle(m_window, title.c_str());
}

void DesktopView::setFullscreen(bool fullscreen)
{
    // The flag follows what the window really does, so a refused switch is not reported as done.
    if (m_window && SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log("DesktopView: cannot %s full screen: %s", fullscreen ? "enter" : "leave", SDL_GetError());
        onWindowResized();
        return;
    }
    View::setFullscreen(fullscreen);
    onWindowResized();
}

void DesktopView::onWindowResized()
{
    if (!m_window)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w <= 0 || h <= 0)
        SDL_GetWindowSize(m_window, &w, &h);
    // A minimised window may report 0x0; keep the last size rather than a degenerate viewport.
    if (w > 0 && h > 0)
        View::setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
}

} // namespace engine
