#pragma once

#include <brindel/color.hpp>
#include <brindel/description.hpp>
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

// Colours and text styles of a Material application, looked up through the context.
struct Theme {
  ColorScheme colors;
  TextStyles textStyles;
  Color tooltipBackground;

  // The theme of a primary swatch: primary 500, its dark variant 700, and the secondary colour
  // from the accent swatch when one is given, else from the primary swatch too.
  static std::shared_ptr<const Theme> fromSwatch(const Swatch& primary,
                                                 std::optional<Swatch> accent = {});
  // The theme in effect at `context`: the nearest provided one, or the default (blue) theme.
  static const Theme& of(Context& context);

  friend bool operator==(const Theme&, const Theme&) = default;
};

}  // namespace brindel
