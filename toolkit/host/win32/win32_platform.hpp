#pragma once

#include <memory>
#include <vector>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// SDL's Windows driver's row of the platform table (sdl/platform.cpp), for windows on that
// driver.

// A DIB section, kept across sizes, copied to the window with BitBlt; none where the window
// gives no handle to draw on.
std::unique_ptr<Presenter> dibSectionPresenter(SDL_Window* window);

// The first display's density: the program draws at the monitor's density itself, and a move
// to another monitor's comes through the window hook.
std::unique_ptr<ScaleSource> win32DisplayScale();

// The window messages a desktop program must answer that SDL answers for a game, or not at all
// (win32_window_hook.hpp); `scale` is the one the window was made for.
std::unique_ptr<WindowHook> win32WindowHook(SDL_Window* window, double scale);

// The user's preferences as Windows' settings give them (windows_settings.hpp), read again at
// each change the window hook hears of.
std::vector<std::unique_ptr<PreferenceSource>> windowsPreferences();

}  // namespace brindel::sdl
