#pragma once

#include <algorithm>
#include <array>
#include <brindel/color.hpp>

namespace brindel {

// A colour family of the Material colour system, from its lightest shade (50) to its darkest
// (900).
class Swatch {
 public:
  constexpr explicit Swatch(std::array<Color, 10> shades) : shades_(shades) {}

  // `shade` is one of 50, 100, 200, ..., 900.
  constexpr Color operator[](int shade) const {
    return shades_[shade == 50 ? 0 : static_cast<std::size_t>(std::clamp(shade / 100, 1, 9))];
  }
  friend constexpr bool operator==(const Swatch&, const Swatch&) = default;

 private:
  std::array<Color, 10> shades_;
};

namespace swatches {
inline constexpr Swatch blue{{Color::rgb(0xE3F2FD), Color::rgb(0xBBDEFB), Color::rgb(0x90CAF9),
                              Color::rgb(0x64B5F6), Color::rgb(0x42A5F5), Color::rgb(0x2196F3),
                              Color::rgb(0x1E88E5), Color::rgb(0x1976D2), Color::rgb(0x1565C0),
                              Color::rgb(0x0D47A1)}};
}  // namespace swatches

}  // namespace brindel
