// The desktop window's memory and manners: where it opens (the place and size
// it had last time, else the screen's work area), its icon, and the keys that
// toggle full screen.
#pragma once
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace host {

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The last windowed place and size kept in the user data, if they still fit a display.
[[nodiscard]] std::optional<WindowPlacement> storedPlacement();
void storePlacement(const WindowPlacement& placement);
// The work area of the first display (the screen without its panels).
[[nodiscard]] WindowPlacement workArea();
// A stored placement is used only when it is sane and overlaps a display by this much.
[[nodiscard]] bool isUsablePlacement(const WindowPlacement& placement);

// Shrinks a window opened over the whole work area so that its frame fits in it too.
void fitFrameInto(SDL_Window* window, const WindowPlacement& area);

// The window's place (its frame's) and size while it is not full screen.
[[nodiscard]] WindowPlacement windowedPlacement(SDL_Window* window);

// The game's icon from the content (images/icon.png); none when it cannot be read.
void setWindowIcon(SDL_Window* window);

// Follows the window's windowed place and size, to keep them at the end of the run.
class WindowMemory {
public:
    // After the window moved or changed size; a full-screen window is not its windowed self.
    void seen(SDL_Window* window);
    // Writes the last windowed place to the user data.
    void keep() const;

private:
    std::optional<WindowPlacement> m_last;
};

// Alt+Enter, the other full-screen key (F11 comes through the input mapper, so scripts can press it).
[[nodiscard]] bool isAltEnter(const SDL_Event& event);

} // namespace host
