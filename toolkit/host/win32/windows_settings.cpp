#include "win32/windows_settings.hpp"

namespace brindel::sdl {

namespace {

// "Make text bigger" goes from 100% to 225%.
constexpr std::uint32_t smallestTextScale = 100;
constexpr std::uint32_t largestTextScale = 225;

Color colorOf(std::uint32_t colorref) {
  const std::uint32_t red = colorref & 0xFF;
  const std::uint32_t green = (colorref >> 8) & 0xFF;
  const std::uint32_t blue = (colorref >> 16) & 0xFF;
  return Color::rgb(red << 16 | green << 8 | blue);
}

SystemColors systemColorsOf(const WindowsSettings::Colors& colors) {
  return {.window = colorOf(colors.window),
          .windowText = colorOf(colors.windowText),
          .highlight = colorOf(colors.highlight),
          .highlightText = colorOf(colors.highlightText),
          .buttonFace = colorOf(colors.buttonFace),
          .buttonText = colorOf(colors.buttonText)};
}

std::optional<double> textScaleOf(std::optional<std::uint32_t> percent) {
  if (!percent || *percent < smallestTextScale || *percent > largestTextScale) return std::nullopt;
  return *percent / 100.0;
}

// No setting of Windows' own makes a double click or a hover take no time at all.
std::optional<Milliseconds> pointerTimeOf(std::optional<std::uint32_t> milliseconds) {
  if (!milliseconds || *milliseconds == 0) return std::nullopt;
  return Milliseconds{*milliseconds};
}

}  // namespace

PreferenceReading preferencesIn(const WindowsSettings& settings) {
  PreferenceReading reading;
  if (settings.clientAreaAnimation) reading.reduceMotion = !*settings.clientAreaAnimation;
  reading.highContrast = settings.highContrastOn;
  // Outside high contrast the system's colours are the theme's, which the toolkit's own replace.
  if (settings.highContrastOn.value_or(false))
    reading.systemColors = systemColorsOf(settings.colors);
  reading.textScale = textScaleOf(settings.textScaleFactor);
  if (settings.appsUseLightTheme) reading.prefersDark = *settings.appsUseLightTheme == 0;
  reading.doubleClickTime = pointerTimeOf(settings.doubleClickTime);
  reading.hoverDelay = pointerTimeOf(settings.mouseHoverTime);
  return reading;
}

}  // namespace brindel::sdl
