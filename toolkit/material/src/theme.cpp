/*
 * Builds the themes: a light and a dark one from colour swatches, one from the desktop's system
 * colours, and a high-contrast variant of an existing theme. All of them share one fifteen-style
 * type scale, coloured with the theme's text colour. Theme::of returns the theme provided above a
 * context, or a light blue theme built once as the fallback.
 */
#include <brindel/theme.hpp>

namespace brindel {

namespace {

// Takes line height before weight but returns the fields in TextStyle's order: size, weight, line
// height, spacing, colour.
TextStyle style(double size, double lineHeight, FontWeight weight, double letterSpacing,
                Color color) {
  return {size, weight, lineHeight, letterSpacing, color};
}

TextStyles typeScale(Color color) {
  using enum FontWeight;
  // Positional, so the order must match TextStyles' members as `scaled` lists them, displayLarge
  // first and labelSmall last. For example, the first style is size 57, line height 64, spacing
  // -0.25.
  return {
      style(57, 64, regular, -0.25, color), style(45, 52, regular, 0, color),
      style(36, 44, regular, 0, color),     style(32, 40, regular, 0, color),
      style(28, 36, regular, 0, color),     style(24, 32, regular, 0, color),
      style(22, 28, regular, 0, color),     style(16, 24, medium, 0.15, color),
      style(14, 20, medium, 0.1, color),    style(16, 24, regular, 0.5, color),
      style(14, 20, regular, 0.25, color),  style(12, 16, regular, 0.4, color),
      style(14, 20, medium, 0.1, color),    style(12, 16, medium, 0.5, color),
      style(11, 16, medium, 0.5, color),
  };
}

// Size, line height and spacing scale together, so proportions hold. Weight and colour are kept.
// For example, factor 1.5 turns 14/20/0.25 into 21/30/0.375.
TextStyle scaledStyle(TextStyle style, double factor) {
  style.fontSize *= factor;
  style.lineHeight *= factor;
  style.letterSpacing *= factor;
  return style;
}

}  // namespace

TextStyles TextStyles::scaled(double factor) const {
  auto s = [factor](const TextStyle& style) { return scaledStyle(style, factor); };
  // Same member order as the aggregate the type scale returns.
  return {
      s(displayLarge),  s(displayMedium), s(displaySmall), s(headlineLarge), s(headlineMedium),
      s(headlineSmall), s(titleLarge),    s(titleMedium),  s(titleSmall),    s(bodyLarge),
      s(bodyMedium),    s(bodySmall),     s(labelLarge),   s(labelMedium),   s(labelSmall),
  };
}

std::shared_ptr<const Theme> Theme::fromSwatch(const Swatch& primary,
                                               std::optional<Swatch> accent) {
  // Without an accent, the primary swatch serves as the secondary too.
  const Swatch& secondary = accent ? *accent : primary;
  const Color text = colors::black.withOpacity(0.87);
  return std::make_shared<const Theme>(Theme{
      .colors =
          {
              .primary = primary[500],
              .primaryVariant = primary[700],
              .secondary = secondary[500],
              .secondaryVariant = secondary[700],
              .background = Color::rgb(0xFAFAFA),
              .surface = colors::white,
              .onPrimary = colors::white,
              .onSecondary = colors::white,
              .onBackground = text,
              .onSurface = text,
          },
      .textStyles = typeScale(text),
      .tooltipBackground = Color::rgb(0x616161).withOpacity(0.9),
      .primarySwatch = primary,
      .secondarySwatch = secondary,
  });
}

// Uses the lighter 200 shades with black on them, and one near-black colour for both background
// and surface.
std::shared_ptr<const Theme> Theme::darkFromSwatch(const Swatch& primary,
                                                   std::optional<Swatch> accent) {
  const Swatch& secondary = accent ? *accent : primary;
  const Color text = colors::white.withOpacity(0.87);
  const Color surface = Color::rgb(0x121212);
  return std::make_shared<const Theme>(Theme{
      .brightness = Brightness::dark,
      .colors =
          {
              .primary = primary[200],
              .primaryVariant = primary[700],
              .secondary = secondary[200],
              .secondaryVariant = secondary[700],
              .background = surface,
              .surface = surface,
              .onPrimary = colors::black,
              .onSecondary = colors::black,
              .onBackground = text,
              .onSurface = text,
          },
      .textStyles = typeScale(text),
      .tooltipBackground = Color::rgb(0xE0E0E0).withOpacity(0.9),
      .onTooltip = colors::black,
      .primarySwatch = primary,
      .secondarySwatch = secondary,
  });
}

std::shared_ptr<const Theme> Theme::fromSystemColors(const SystemColors& system) {
  // Maps the system colours straight across: highlight as primary, button face as secondary,
  // window as the page. It also sets outline and focus ring, which the floating action button
  // draws as rings when their alpha is above zero.
  return std::make_shared<const Theme>(Theme{
      .colors =
          {
              .primary = system.highlight,
              .primaryVariant = system.highlight,
              .secondary = system.buttonFace,
              .secondaryVariant = system.buttonFace,
              .background = system.window,
              .surface = system.window,
              .onPrimary = system.highlightText,
              .onSecondary = system.buttonText,
              .onBackground = system.windowText,
              .onSurface = system.windowText,
          },
      .textStyles = typeScale(system.windowText),
      .tooltipBackground = system.windowText,
      .onTooltip = system.window,
      .outline = system.buttonText,
      .focusRing = system.highlight,
  });
}

// Keeps the brightness and swatches but takes the extreme shade, pure black or white for text and
// page, and the opposite colour on the shades. The focus ring therefore contrasts with the shaded
// button it surrounds.
std::shared_ptr<const Theme> Theme::highContrast() const {
  // Blue 900 under white is 8.6:1, blue 100 under black 14:1: both past the 7:1 text needs.
  const bool dark = brightness == Brightness::dark;
  const int shade = dark ? 100 : 900;
  const Color text = dark ? colors::white : colors::black;
  const Color page = dark ? colors::black : colors::white;
  const Color onShade = dark ? colors::black : colors::white;
  // Outline and tooltip take the text colour, so both stand out against the page.
  return std::make_shared<const Theme>(Theme{
      .brightness = brightness,
      .colors =
          {
              .primary = primarySwatch[shade],
              .primaryVariant = primarySwatch[shade],
              .secondary = secondarySwatch[shade],
              .secondaryVariant = secondarySwatch[shade],
              .background = page,
              .surface = page,
              .onPrimary = onShade,
              .onSecondary = onShade,
              .onBackground = text,
              .onSurface = text,
          },
      .textStyles = typeScale(text),
      .tooltipBackground = text,
      .onTooltip = page,
      .outline = text,
      .focusRing = onShade,
      .primarySwatch = primarySwatch,
      .secondarySwatch = secondarySwatch,
  });
}

const Theme& Theme::of(Context& context) {
  // The nearest provided theme wins.
  if (const Theme* provided = context.find<Theme>()) return *provided;
  // A function-local static is built once, even across threads, and lives for the whole program,
  // so the returned reference stays valid.
  static const std::shared_ptr<const Theme> fallback = fromSwatch(swatches::blue);
  return *fallback;
}

}  // namespace brindel
