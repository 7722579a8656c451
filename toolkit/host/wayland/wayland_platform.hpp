#pragma once

#include <memory>
#include <span>
#include <vector>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// SDL's Wayland driver's row of the platform table (sdl/platform.cpp), for windows on that
// driver.

// A wait that sleeps on the compositor's connection itself, beside the registered sources.
std::unique_ptr<EventWait> waylandDisplayWait(SDL_Window* window);

// Shared-memory buffers on the window's own Wayland surface: SDL's Wayland driver has no window
// surface.
std::unique_ptr<Presenter> waylandSharedMemoryPresenter(SDL_Window* window);

// Which of `ids` SDL finds in the cursor theme it loads for `window`. SDL 2.26.5 uses a system
// cursor there without looking whether the theme has it, and crashes on one it lacks (see
// wayland_cursor_theme.cpp). Reading a theme takes tens of milliseconds, so the cursors are
// asked after together.
std::vector<bool> waylandThemeHasCursors(SDL_Window* window, std::span<const SDL_SystemCursor> ids);

}  // namespace brindel::sdl
