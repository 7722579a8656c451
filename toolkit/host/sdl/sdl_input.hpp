#pragma once

#include <brindel/desktop_preferences.hpp>
#include <brindel/input.hpp>
#include <variant>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// What the window's events ask of the loop, beyond input for the toolkit.
// The window was closed, or the process was asked to end.
struct Quit {
  friend bool operator==(Quit, Quit) = default;
};
// The window's new size, in the platform's coordinates.
struct Resized {
  int width = 0;
  int height = 0;
  friend bool operator==(Resized, Resized) = default;
};
// The platform lost the window's pixels.
struct Exposed {
  friend bool operator==(Exposed, Exposed) = default;
};
// How many of the platform's coordinates make one logical pixel from now on: posted by whatever
// learns of a new scale (the desktop's setting, a move to a denser monitor), never translated.
struct Rescaled {
  double scale = 1;
  friend bool operator==(Rescaled, Rescaled) = default;
};

// What the desktop's preferences are from now on: posted by their sources, never translated.
struct PreferencesChanged {
  DesktopPreferences preferences;
  friend bool operator==(const PreferencesChanged&, const PreferencesChanged&) = default;
};

// One platform event in the toolkit's terms; monostate for the events the toolkit has no use for.
using Input = std::variant<std::monostate, PointerEvent, KeyEvent, Quit, Resized, Exposed, Rescaled,
                           PreferencesChanged>;

// Translates without side effects: `platformScale` is how many of the event's coordinates make
// one logical pixel.
Input translate(const SDL_Event& event, double platformScale);

}  // namespace brindel::sdl
