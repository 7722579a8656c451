#pragma once

#include <optional>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// Whether `event` says that the window took the keyboard focus (true) or lost it (false), which
// every bridge tells screen readers as its window's activation; nothing for any other event.
inline std::optional<bool> windowFocusOf(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return std::nullopt;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return true;
  if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return false;
  return std::nullopt;
}

}  // namespace brindel::sdl
