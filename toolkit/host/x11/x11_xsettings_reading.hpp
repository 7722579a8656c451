#pragma once

#include <optional>
#include <string>

#include "sdl/platform.hpp"
#include "x11/x11_xsettings.hpp"

namespace brindel::sdl {

// What the settings GTK's desktops publish say of the user's preferences, in the names those
// desktops use: Gtk/EnableAnimations, Net/ThemeName, Net/DoubleClickTime, and the text's scale
// (Gdk/UnscaledDPI) where the window's scale is said apart from it (Gdk/WindowScalingFactor).
// GTK has no setting for the time of a long press here, nor for the hover delay.
PreferenceReading preferencesIn(const XSettings& settings);

// The window's scale where the desktop gives it whole (Gdk/WindowScalingFactor); Xft.dpi then
// holds the text's scale too, and is no longer the window's.
std::optional<double> windowScaleIn(const XSettings& settings);

// The pointer's theme and size in pixels (Gtk/CursorThemeName, Gtk/CursorThemeSize).
struct CursorTheme {
  std::optional<std::string> name;
  std::optional<int> size;
  friend bool operator==(const CursorTheme&, const CursorTheme&) = default;
};
CursorTheme cursorThemeIn(const XSettings& settings);

}  // namespace brindel::sdl
