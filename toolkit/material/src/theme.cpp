#include <brindel/theme.hpp>

namespace brindel {

namespace {

TextStyle style(double size, double lineHeight, FontWeight weight, double letterSpacing,
                Color color) {
  return {size, weight, lineHeight, letterSpacing, color};
}

TextStyles typeScale(Color color) {
  using enum FontWeight;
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

}  // namespace

std::shared_ptr<const Theme> Theme::fromSwatch(const Swatch& primary,
                                               std::optional<Swatch> accent) {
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
  });
}

const Theme& Theme::of(Context& context) {
  if (const Theme* provided = context.find<Theme>()) return *provided;
  static const std::shared_ptr<const Theme> fallback = fromSwatch(swatches::blue);
  return *fallback;
}

}  // namespace brindel
