/*
 * Draws icons from polygon outlines set in a 24-unit design square. Icon::build takes size and
 * colour from its own options, else from the nearest provided IconStyle, else from a default
 * IconStyle, and passes them with the glyph to DrawnGlyph, whose GlyphBox lays out as a square of
 * that size and fills the outlines scaled into it.
 */
#include <array>
#include <brindel/box.hpp>
#include <brindel/icons.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

constexpr double designBox = 24;

// Corners of a plus traced around its edge: each arm is 2 units thick, both bars span 5 to 19, and
// they cross at 12, the design square's centre.
constexpr std::array<Offset, 12> plus{{{11, 5},
                                       {13, 5},
                                       {13, 11},
                                       {19, 11},
                                       {19, 13},
                                       {13, 13},
                                       {13, 19},
                                       {11, 19},
                                       {11, 13},
                                       {5, 13},
                                       {5, 11},
                                       {11, 11}}};
constexpr std::array<Polygon, 1> addOutlines{{Polygon{plus}}};

class GlyphBox final : public Box {
 public:
  IconGlyph glyph;
  Color color;
  double extent = designBox;

 protected:
  Size performLayout(const Constraints& constraints) override {
    // A square of `extent`, as far as the constraints allow.
    return constraints.constrain({extent, extent});
  }
  void paint(Canvas& canvas) const override {
    canvas.fillPolygons(Rect::at({}, {extent, extent}), designBox, glyph.outlines, color);
  }
};

class DrawnGlyph final : public BoxDescription {
 public:
  DrawnGlyph(IconGlyph glyph, double size, Color color)
      : glyph_(glyph), size_(size), color_(color) {}
  std::unique_ptr<Box> createBox(Context& context) const override {
    return updatedBox<GlyphBox>(context);
  }
  void updateBox(Box& box, Context&) const override {
    auto& glyphBox = static_cast<GlyphBox&>(box);
    // Glyphs are compared by the address of their outline data, not by content, so only a
    // different glyph forces a repaint.
    if (glyphBox.glyph.outlines.data() != glyph_.outlines.data()) glyphBox.markNeedsPaint();
    glyphBox.glyph = glyph_;
    glyphBox.setPaintProperty(glyphBox.color, color_);
    // A layout property, since the box's own size comes from it.
    glyphBox.setLayoutProperty(glyphBox.extent, size_);
  }

 private:
  IconGlyph glyph_;
  double size_;
  Color color_;
};

}  // namespace

const IconGlyph icons::add{addOutlines};

DescriptionPtr Icon::build(Context& context) const {
  const IconStyle* inherited = context.find<IconStyle>();
  const IconStyle style = inherited != nullptr ? *inherited : IconStyle{};
  return make<DrawnGlyph>(glyph_, size_.value_or(style.size), color_.value_or(style.color));
}

}  // namespace brindel
