#include <brindel/box.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

class SurfaceBox final : public Box {
 public:
  Color color;
  Shape shape;
  double elevation = 0;

 protected:
  void paint(Canvas& canvas) const override {
    canvas.shadow(bounds(), shape, elevation);
    canvas.fill(bounds(), shape, color);
    canvas.save();
    canvas.clip(bounds(), shape);
    paintChildren(canvas);
    canvas.restore();
  }
  Rect paintBounds() const override { return bounds().inflate(shadowExtent(elevation)); }
  // A rectangle's fill and its shadow, away from an edge by more than the shadow's blur, are
  // the same whatever its size; a round shape's curve spans all of it.
  std::optional<double> sizeDependentEdge() const override {
    if (shape.kind != Shape::Kind::rectangle) return std::nullopt;
    return shadowExtent(elevation);
  }
  bool paintsOpaquely(Rect area) const override {
    // Children are clipped to the shape, which covers all of the bounds only as a rectangle.
    if (shape.kind != Shape::Kind::rectangle) return false;
    return bounds().contains(area) && (color.alpha() == 1 || Box::paintsOpaquely(area));
  }
  bool hitsSelf(Offset local) const override {
    if (shape.kind != Shape::Kind::circle) return true;
    const Offset d = local - bounds().centre();
    const double r = std::min(size().width, size().height) / 2;
    return d.x * d.x + d.y * d.y <= r * r;
  }
};

}  // namespace

std::unique_ptr<Box> Surface::createBox(Context& context) const {
  return updatedBox<SurfaceBox>(context);
}

void Surface::updateBox(Box& box, Context&) const {
  auto& surface = static_cast<SurfaceBox&>(box);
  surface.setPaintProperty(surface.color, options_.color);
  surface.setPaintProperty(surface.shape, options_.shape);
  surface.setPaintProperty(surface.elevation, drawnShadowElevation(options_.elevation));
}

}  // namespace brindel
