#include "portal/portal_settings.hpp"

#include <cmath>
#include <string_view>

namespace brindel::sdl {

namespace {

constexpr std::string_view appearance = "org.freedesktop.appearance";
constexpr std::string_view interface = "org.gnome.desktop.interface";
constexpr std::string_view a11yInterface = "org.gnome.desktop.a11y.interface";
constexpr std::string_view mouse = "org.gnome.desktop.peripherals.mouse";

template <class T>
std::optional<T> valueAt(const PortalSettings& settings, std::string_view space,
                         std::string_view key) {
  const auto found = settings.find({std::string(space), std::string(key)});
  if (found == settings.end()) return std::nullopt;
  if (const T* value = std::get_if<T>(&found->second)) return *value;
  return std::nullopt;
}

// Integers and doubles alike, for a key whose writers may send either.
std::optional<double> numberAt(const PortalSettings& settings, std::string_view space,
                               std::string_view key) {
  if (auto number = valueAt<double>(settings, space, key)) return number;
  if (auto whole = valueAt<std::int64_t>(settings, space, key)) return static_cast<double>(*whole);
  return std::nullopt;
}

// The portal's standard keys are enumerations in which 0 means no preference and 1 the choice the
// key is named after (reduced motion, higher contrast); other values mean no preference too.
bool standardChoice(const PortalSettings& settings, std::string_view key) {
  return valueAt<std::int64_t>(settings, appearance, key) == 1;
}

std::optional<bool> reduceMotion(const PortalSettings& settings) {
  if (standardChoice(settings, "reduced-motion")) return true;
  if (auto animations = valueAt<bool>(settings, interface, "enable-animations"))
    return !*animations;
  return std::nullopt;
}

std::optional<bool> highContrast(const PortalSettings& settings) {
  const std::optional<bool> a11y = valueAt<bool>(settings, a11yInterface, "high-contrast");
  const std::optional<std::string> theme = valueAt<std::string>(settings, interface, "gtk-theme");
  // GNOME's own high-contrast themes are chosen by name, some without the switch being on.
  const bool highContrastTheme = theme && theme->starts_with("HighContrast");
  if (standardChoice(settings, "contrast") || a11y == true || highContrastTheme) return true;
  if (a11y || theme) return false;
  return std::nullopt;
}

std::optional<bool> prefersDark(const PortalSettings& settings) {
  // org.freedesktop.appearance: 1 prefers dark, 2 prefers light, anything else no preference.
  const std::optional<std::int64_t> scheme =
      valueAt<std::int64_t>(settings, appearance, "color-scheme");
  if (scheme == 1 || scheme == 2) return scheme == 1;
  const std::optional<std::string> gnome =
      valueAt<std::string>(settings, interface, "color-scheme");
  if (gnome == "prefer-dark" || gnome == "prefer-light") return gnome == "prefer-dark";
  return std::nullopt;
}

std::optional<double> textScale(const PortalSettings& settings) {
  const std::optional<double> factor = numberAt(settings, interface, "text-scaling-factor");
  // GNOME's own range for the key.
  if (!factor || !std::isfinite(*factor) || *factor < 0.5 || *factor > 3) return std::nullopt;
  return factor;
}

std::optional<Milliseconds> doubleClickTime(const PortalSettings& settings) {
  const std::optional<std::int64_t> time = valueAt<std::int64_t>(settings, mouse, "double-click");
  if (!time || *time <= 0 || *time > 10'000) return std::nullopt;
  return Milliseconds{*time};
}

}  // namespace

// GNOME keeps no tooltip or long-press delay among its settings, so neither is read here.
PreferenceReading readingOf(const PortalSettings& settings) {
  return {.reduceMotion = reduceMotion(settings),
          .textScale = textScale(settings),
          .highContrast = highContrast(settings),
          .systemColors = std::nullopt,
          .prefersDark = prefersDark(settings),
          .hoverDelay = std::nullopt,
          .longPressDelay = std::nullopt,
          .doubleClickTime = doubleClickTime(settings)};
}

}  // namespace brindel::sdl
