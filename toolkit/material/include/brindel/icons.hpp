#pragma once

#include <brindel/canvas.hpp>
#include <brindel/color.hpp>
#include <brindel/description.hpp>
#include <optional>
#include <span>

namespace brindel {

// A Material icon as vector outlines in its 24 x 24 design box.
struct IconGlyph {
  std::span<const Polygon> outlines;
};

namespace icons {
// The plus sign: two bars 2 units thick and 14 long, crossing at the centre.
extern const IconGlyph add;
}  // namespace icons

// The colour and size icons below take unless they say otherwise.
struct IconStyle {
  Color color = colors::black.withOpacity(0.87);
  double size = 24;
  friend bool operator==(const IconStyle&, const IconStyle&) = default;
};

class Icon final : public ComposedDescription {
 public:
  explicit Icon(IconGlyph glyph, std::optional<double> size = {}, std::optional<Color> color = {})
      : glyph_(glyph), size_(size), color_(color) {}
  DescriptionPtr build(Context& context) const override;

 private:
  IconGlyph glyph_;
  std::optional<double> size_;
  std::optional<Color> color_;
};

}  // namespace brindel
