#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <span>
#include <vector>

namespace brindel::sdl {

// Which of `ids` SDL's Wayland driver finds in the cursor theme it loads for `window`, a window
// on that driver; none elsewhere. SDL 2.26.5 uses a system cursor there without looking whether
// the theme has it, and crashes on one it lacks (see wayland_cursor_theme.cpp). Reading a theme
// takes tens of milliseconds, so the cursors are asked after together.
std::vector<bool> waylandThemeHasCursors(SDL_Window* window, std::span<const SDL_SystemCursor> ids);

}  // namespace brindel::sdl
