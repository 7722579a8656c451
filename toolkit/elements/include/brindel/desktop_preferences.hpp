#pragma once

#include <brindel/color.hpp>
#include <brindel/timers.hpp>
#include <optional>

namespace brindel {

class Context;

// The colours a desktop in high contrast gives every program, where it gives them (Windows).
struct SystemColors {
  Color window;         // a window's background
  Color windowText;     // text on it
  Color highlight;      // what is selected or focused
  Color highlightText;  // text on that
  Color buttonFace;     // a button's surface
  Color buttonText;     // its text and icon

  friend bool operator==(const SystemColors&, const SystemColors&) = default;
};

// What the user chose on their desktop, as the platform reports it. The frame loop hands it down
// the tree as the theme and the locale are handed down, so any description may read it, and
// whatever read it builds again when the desktop changes it. The defaults are what a desktop that
// says nothing means.
struct DesktopPreferences {
  // Animations end at once in their final state.
  bool reduceMotion = false;
  // Every text style's size is multiplied by this.
  double textScale = 1;
  bool highContrast = false;
  // In high contrast, the system's own colours, where the platform gives them.
  std::optional<SystemColors> systemColors{};
  // For applications that declare a dark theme.
  bool prefersDark = false;
  // How long the pointer rests before a tooltip shows.
  Milliseconds hoverDelay{500};
  // How long a finger is held before it is a long press.
  Milliseconds longPressDelay{500};
  // The most time between the clicks of a double click.
  Milliseconds doubleClickTime{400};

  // The preferences in effect at `context`; the defaults where nothing provides them.
  static const DesktopPreferences& of(Context& context);
  friend bool operator==(const DesktopPreferences&, const DesktopPreferences&) = default;
};

}  // namespace brindel
