/*
 * Picks, checks and saves the window's rectangle, sets its icon and recognizes Alt+Enter. For
 * opening, storedPlacement gives the last run's rectangle or nothing, workArea gives one to use
 * instead, and fitFrameInto then makes room for the frame. During the run WindowMemory::seen holds
 * the newest windowed rectangle, and keep writes it to the user data. In a kept placement x and y
 * are the frame's corner, while width and height are the area inside the frame.
 */
#include "host/DesktopWindow.h"

#include "engine/base/Log.h"
#include "engine/resources/Image.h"
#include "progress/store/UserData.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace host {
namespace {

constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;
constexpr int kMaxSide = 16384;
// Enough of the title bar on a screen to grab the window again.
constexpr int kMinVisible = 64;

constexpr const char* kX = "window_x";
constexpr const char* kY = "window_y";
constexpr const char* kWidth = "window_width";
constexpr const char* kHeight = "window_height";

} // namespace

bool isUsablePlacement(const WindowPlacement& p)
{
    if (p.width < kMinWidth || p.height < kMinHeight || p.width > kMaxSide || p.height > kMaxSide)
        return false;
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        // From the larger of the two left edges to the smaller of the right ones; negative when
        // the two lie apart. On a display 1920 wide at 0, a window 800 wide at x 1900 overlaps by
        // 1920 - 1900 = 20, under 64, so this display does not count.
        const int overlapW = std::min(p.x + p.width, bounds.x + bounds.w) - std::max(p.x, bounds.x);
        const int overlapH = std::min(p.y + p.height, bounds.y + bounds.h) - std::max(p.y, bounds.y);
        if (overlapW >= kMinVisible && overlapH >= kMinVisible)
            return true;
    }
    return false;
}

std::optional<WindowPlacement> storedPlacement()
{
    UserData& data = UserData::shared();
    WindowPlacement p;
    p.width = data.commondata_get<int>(kWidth, 0);
    p.height = data.commondata_get<int>(kHeight, 0);
    // Both zero are the defaults for nothing stored, so this case returns without the log line an
    // unusable rectangle gets.
    if (p.width == 0 && p.height == 0)
        return std::nullopt;
    p.x = data.commondata_get<int>(kX, 0);
    p.y = data.commondata_get<int>(kY, 0);
    if (!isUsablePlacement(p)) {
        engine::log("host: the remembered window %dx%d at %d,%d fits no screen; using the work area", p.width,
                    p.height, p.x, p.y);
        return std::nullopt;
    }
    return p;
}

void storePlacement(const WindowPlacement& p)
{
    // Too small a size is not written, so the placement stored earlier stays.
    if (p.width < kMinWidth || p.height < kMinHeight)
        return;
    UserData& data = UserData::shared();
    data.commondata_write(kX, p.x);
    data.commondata_write(kY, p.y);
    data.commondata_write(kWidth, p.width);
    data.commondata_write(kHeight, p.height);
    data.save();
}

WindowPlacement workArea()
{
    SDL_Rect area{0, 0, 1366, 768};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w < kMinWidth || area.h < kMinHeight) {
        engine::log("host: no work area of the screen (%s); a 1366x768 window", SDL_GetError());
        // Here x and y are SDL's markers for centring, not coordinates.
        area = SDL_Rect{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1366, 768};
    }
    return WindowPlacement{area.x, area.y, area.w, area.h};
}

WindowPlacement windowedPlacement(SDL_Window* window)
{
    WindowPlacement p;
    SDL_GetWindowPosition(window, &p.x, &p.y);
    SDL_GetWindowSize(window, &p.width, &p.height);
    // A window manager puts the frame where the window asked to be, so the place
    // kept is the frame's; otherwise each run would creep by the title bar.
    int top = 0, left = 0, bottom = 0, right = 0;
    // With a title bar 30 high and the inside at y 30, the frame's y is 0.
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        p.x -= left;
        p.y -= top;
    }
    return p;
}

void fitFrameInto(SDL_Window* window, const WindowPlacement& area)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    // The window manager may report the borders only some time after the window opens, so events
    // are pumped and the question repeated, for about 200 ms at most. If all four are still zero,
    // the window keeps its size and place.
    for (int tries = 0; tries < 20; ++tries) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0)
            break;
        SDL_Delay(10);
    }
    if (top + left + bottom + right == 0)
        return;
    // The size set is that of the inside, so the borders come off first: an area of 1920x1040 with
    // a top of 30 and 1 on the other sides gives 1918x1009.
    SDL_SetWindowSize(window, std::max(kMinWidth, area.width - left - right),
                      std::max(kMinHeight, area.height - top - bottom));
    SDL_SetWindowPosition(window, area.x, area.y);
}

void WindowMemory::seen(SDL_Window* window)
{
    // Full-screen and minimized states are passed over, so m_last still holds the last windowed
    // rectangle if the run ends in one of them.
    if (window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) == 0)
        m_last = windowedPlacement(window);
}

void WindowMemory::keep() const
{
    if (m_last)
        storePlacement(*m_last);
}

void setWindowIcon(SDL_Window* window)
{
    engine::Image icon;
    if (!icon.initWithImageFile("images/icon.png"))
        return;
    // The surface borrows the icon's pixels rather than copying them, so icon must outlive it.
    // Four bytes a pixel make the row length width * 4.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.getData().data(), icon.getWidth(),
                                                              icon.getHeight(), 32, icon.getWidth() * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        engine::log("host: no window icon: %s", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

bool isAltEnter(const SDL_Event& e)
{
    // Press and release both match; a caller that wants to act once has to look at the event type.
    if ((e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) || !(e.key.keysym.mod & KMOD_ALT))
        return false;
    const SDL_Keycode key = e.key.keysym.sym;
    return key == SDLK_RETURN || key == SDLK_KP_ENTER;
}

} // namespace host
