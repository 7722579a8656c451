#pragma once

#include <brindel/color.hpp>
#include <brindel/description.hpp>
#include <brindel/desktop_preferences.hpp>
#include <brindel/swatch.hpp>
#include <brindel/text.hpp>
#include <memory>
#include <optional>

namespace brindel {

// The fifteen named styles of the Material type scale, in Roboto.
struct TextStyles {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;

  // Every style's size, line height and letter spacing times `factor`: the user's larger text.
  TextStyles scaled(double factor) const;
  friend bool operator==(const TextStyles&, const TextStyles&) = default;
};

struct ColorScheme {
  Color primary;
  Color primaryVariant;
  Color secondary;
  Color secondaryVariant;
  Color background;
  Color surface;
  Color onPrimary;
  Color onSecondary;
  Color onBackground;
  Color onSurface;

  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

enum class Brightness { light, dark };

// Colours and text styles of a Material application, looked up through the context.
struct Theme {
  Brightness brightness = Brightness::light;
  ColorScheme colors;
  TextStyles textStyles;
  Color tooltipBackground;
  Color onTooltip = colors::white;
  // Drawn where a control's edge must show whatever lies around it (high contrast); transparent:
  // its fill alone shows it.
  Color outline = colors::transparent;
  // Drawn as a ring inside a focused control (high contrast); transparent: focus shows as an
  // overlay on the control's colour.
  Color focusRing = colors::transparent;
  // The swatches the theme was made from, for its variants.
  Swatch primarySwatch = swatches::blue;
  Swatch secondarySwatch = swatches::blue;

  // The theme of a primary swatch: primary 500, its dark variant 700, and the secondary colour
  // from the accent swatch when one is given, else from the primary swatch too.
  static std::shared_ptr<const Theme> fromSwatch(const Swatch& primary,
                                                 std::optional<Swatch> accent = {});
  // The same swatches on a dark background: their light shades (200) on the surfaces.
  static std::shared_ptr<const Theme> darkFromSwatch(const Swatch& primary,
                                                     std::optional<Swatch> accent = {});
  // The theme a desktop in high contrast gives every program (Windows).
  static std::shared_ptr<const Theme> fromSystemColors(const SystemColors& system);
  // This theme for a user who asked for high contrast: its swatches' darkest shades under white
  // (lightest under black for a dark theme), text in full black or white, outlined controls and
  // a focus ring.
  std::shared_ptr<const Theme> highContrast() const;
  // The theme in effect at `context`: the nearest provided one, or the default (blue) theme.
  static const Theme& of(Context& context);

  friend bool operator==(const Theme&, const Theme&) = default;
};

}  // namespace brindel
