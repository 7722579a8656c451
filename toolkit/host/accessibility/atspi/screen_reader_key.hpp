#pragma once

#include "accessibility/atspi/atk_bridge.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// A key as the toolkit received it, in the X terms that AT-SPI's key listeners match their
// bindings in, on every platform SDL runs on: the keysym with the modifiers' state, the key's
// hardware code as XKB numbers it (evdev's code plus 8), and what a screen reader echoes.
atk::SnoopedKey screenReaderKeyOf(const SDL_KeyboardEvent& key);

}  // namespace brindel::sdl
