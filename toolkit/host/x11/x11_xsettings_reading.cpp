#include "x11/x11_xsettings_reading.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace brindel::sdl {

namespace {

// Gdk/UnscaledDPI and Xft/DPI count 1024ths of a dot per inch; 96 is 100%.
constexpr double dpiUnit = 1024;
constexpr double standardDpi = 96;

std::string lowercase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// GNOME's high contrast themes are HighContrast and HighContrastInverse; other desktops name
// theirs after them.
bool highContrastTheme(std::string_view lowerName) { return lowerName.starts_with("highcontrast"); }

// Dark variants end in a separated "dark" (Adwaita-dark, Yaru_dark, Adwaita:dark); the inverse
// high contrast theme is light on dark.
bool darkTheme(std::string_view lowerName) {
  for (std::string_view suffix : {"-dark", "_dark", ":dark"}) {
    if (lowerName.ends_with(suffix)) return true;
  }
  return highContrastTheme(lowerName) && lowerName.ends_with("inverse");
}

// A time in milliseconds within what a person could mean; nothing otherwise.
std::optional<Milliseconds> plausibleTime(std::optional<std::int32_t> milliseconds) {
  if (!milliseconds || *milliseconds <= 0 || *milliseconds > 10'000) return std::nullopt;
  return Milliseconds{*milliseconds};
}

std::optional<double> textScaleIn(const XSettings& settings) {
  const std::optional<std::int32_t> unscaledDpi = settings.integer("Gdk/UnscaledDPI");
  if (!unscaledDpi || !windowScaleIn(settings)) return std::nullopt;
  const double dpi = *unscaledDpi / dpiUnit;
  // As for Xft.dpi: a figure that says nothing sensible leaves the text at 100%.
  if (dpi < 24 || dpi > 960) return std::nullopt;
  return dpi / standardDpi;
}

}  // namespace

PreferenceReading preferencesIn(const XSettings& settings) {
  PreferenceReading reading;
  if (const auto animations = settings.integer("Gtk/EnableAnimations"))
    reading.reduceMotion = *animations == 0;
  if (const auto theme = settings.text("Net/ThemeName")) {
    const std::string name = lowercase(*theme);
    reading.highContrast = highContrastTheme(name);
    reading.prefersDark = darkTheme(name);
  }
  reading.doubleClickTime = plausibleTime(settings.integer("Net/DoubleClickTime"));
  reading.textScale = textScaleIn(settings);
  return reading;
}

std::optional<double> windowScaleIn(const XSettings& settings) {
  const std::optional<std::int32_t> factor = settings.integer("Gdk/WindowScalingFactor");
  if (!factor || *factor < 1 || *factor > 10) return std::nullopt;
  return *factor;
}

CursorTheme cursorThemeIn(const XSettings& settings) {
  CursorTheme theme;
  if (const auto name = settings.text("Gtk/CursorThemeName"); name && !name->empty())
    theme.name = std::string(*name);
  if (const auto size = settings.integer("Gtk/CursorThemeSize"); size && *size > 0 && *size <= 512)
    theme.size = *size;
  return theme;
}

}  // namespace brindel::sdl
