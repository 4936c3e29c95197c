// The desktop's answers to the device calls the game makes: a real message
// box over the window, the system browser for web addresses, and the user's
// preferred language. Without a window the engine's logging defaults stay.
#pragma once

struct SDL_Window;

namespace host {

void installDeviceHandlers(SDL_Window* window);
void removeDeviceHandlers();

// Only web addresses leave the game: content must not make the desktop open files or run programs.
[[nodiscard]] bool isWebAddress(const char* url);

} // namespace host
