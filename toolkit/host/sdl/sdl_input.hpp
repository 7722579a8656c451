#pragma once

#include <brindel/input.hpp>
#include <variant>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// What a window event asks of the loop, beyond input for the toolkit.
enum class WindowChange {
  quit,     // closed, or the process was asked to end
  resized,  // the size in pixels or in logical pixels changed
  exposed,  // the platform lost the window's pixels
};

// One platform event in the toolkit's terms; monostate for the events the toolkit has no use for.
using Input = std::variant<std::monostate, PointerEvent, KeyEvent, WindowChange>;

// Translates without side effects: `platformScale` is how many of the event's coordinates make
// one logical pixel.
Input translate(const SDL_Event& event, double platformScale);

}  // namespace brindel::sdl
