#pragma once

#include <cmath>
#include <cstdint>

namespace brindel {

// A straight (not premultiplied) 8-bit ARGB colour, written as 0xAARRGGBB.
struct Color {
  std::uint32_t argb = 0xFF000000;

  static constexpr Color rgb(std::uint32_t rrggbb) { return {0xFF000000u | (rrggbb & 0xFFFFFFu)}; }

  constexpr double alpha() const { return ((argb >> 24) & 0xFF) / 255.0; }
  constexpr double red() const { return ((argb >> 16) & 0xFF) / 255.0; }
  constexpr double green() const { return ((argb >> 8) & 0xFF) / 255.0; }
  constexpr double blue() const { return (argb & 0xFF) / 255.0; }

  // Opacity in [0, 1], rounded to the nearest 8-bit step as colour specifications expect.
  constexpr Color withOpacity(double opacity) const {
    const double clamped = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
    const auto a = static_cast<std::uint32_t>(clamped * 255.0 + 0.5);
    return {(a << 24) | (argb & 0xFFFFFFu)};
  }
  // This colour composited over the opaque `below`, rounded to 8 bits.
  constexpr Color over(Color below) const {
    const std::uint32_t a = (argb >> 24) & 0xFF;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const std::uint32_t top = (argb >> shift) & 0xFF;
      const std::uint32_t bottom = (below.argb >> shift) & 0xFF;
      out |= ((top * a + bottom * (255 - a) + 127) / 255) << shift;
    }
    return {out};
  }
  friend constexpr bool operator==(Color, Color) = default;
};

namespace colors {
inline constexpr Color white = Color::rgb(0xFFFFFF);
inline constexpr Color black = Color::rgb(0x000000);
inline constexpr Color transparent = {0x00000000};
}  // namespace colors

}  // namespace brindel
