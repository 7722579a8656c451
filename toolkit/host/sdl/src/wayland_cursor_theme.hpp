#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// Whether SDL's Wayland driver finds `id` in the cursor theme it loads for `window`, a window on
// that driver. SDL 2.26.5 uses a system cursor there without looking whether the theme has it,
// and crashes on one it lacks (see wayland_cursor_theme.cpp).
bool waylandThemeHasCursor(SDL_Window* window, SDL_SystemCursor id);

}  // namespace brindel::sdl
