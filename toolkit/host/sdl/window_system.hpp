#pragma once

#include <SDL_syswm.h>

#include <optional>

namespace brindel::sdl {

// What the platform's own window system knows of `window` (its display, surface or handle), when
// the window is on `subsystem`; none elsewhere.
inline std::optional<SDL_SysWMinfo> windowSystemInfo(SDL_Window* window, SDL_SYSWM_TYPE subsystem) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != subsystem) return std::nullopt;
  return info;
}

}  // namespace brindel::sdl
