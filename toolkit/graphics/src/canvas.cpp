#include <cairo.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "path.hpp"
#include "pixels.hpp"

namespace brindel {

namespace {

void setSource(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}

}  // namespace

void detail::tracePath(cairo_t* cr, Rect area, Shape shape) {
  switch (shape.kind) {
    case Shape::Kind::rectangle:
      cairo_rectangle(cr, area.left, area.top, area.width, area.height);
      return;
    case Shape::Kind::circle:
      cairo_new_sub_path(cr);
      cairo_arc(cr, area.centre().x, area.centre().y, std::min(area.width, area.height) / 2, 0,
                2 * std::numbers::pi);
      cairo_close_path(cr);
      return;
    case Shape::Kind::roundedRectangle: {
      const double r = std::min({shape.cornerRadius, area.width / 2, area.height / 2});
      const double pi = std::numbers::pi;
      cairo_new_sub_path(cr);
      cairo_arc(cr, area.right() - r, area.top + r, r, -pi / 2, 0);
      cairo_arc(cr, area.right() - r, area.bottom() - r, r, 0, pi / 2);
      cairo_arc(cr, area.left + r, area.bottom() - r, r, pi / 2, pi);
      cairo_arc(cr, area.left + r, area.top + r, r, pi, 3 * pi / 2);
      cairo_close_path(cr);
      return;
    }
  }
}

void detail::tracePolygons(cairo_t* cr, Rect box, double unitSize,
                           std::span<const Polygon> polygons) {
  const double sx = box.width / unitSize;
  const double sy = box.height / unitSize;
  for (const Polygon& polygon : polygons) {
    bool first = true;
    for (Offset p : polygon.points) {
      const double x = box.left + p.x * sx;
      const double y = box.top + p.y * sy;
      first ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
      first = false;
    }
    cairo_close_path(cr);
  }
}

Canvas::Canvas(Image& target, double devicePixelRatio, MaskCache& masks)
    : surface_(target.surface()),
      pixels_(std::make_unique<detail::PixelTarget>(target.surface())),
      devicePixelRatio_(devicePixelRatio),
      masks_(masks) {
  states_.reserve(32);
  State whole;
  whole.clip = {0, 0, target.width() / devicePixelRatio, target.height() / devicePixelRatio};
  states_.push_back(whole);
}

Canvas::~Canvas() {
  pixels_.reset();
  if (cr_ == nullptr) return;
  cairo_destroy(cr_);
  cairo_surface_flush(surface_);
}

void Canvas::syncMatrix() const {
  const Offset origin = state().origin;
  if (matrixOrigin_ == origin) return;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, devicePixelRatio_, devicePixelRatio_);
  cairo_matrix_translate(&m, origin.x, origin.y);
  cairo_set_matrix(cr_, &m);
  matrixOrigin_ = origin;
}

void Canvas::save() {
  State next = state();
  next.savedCairo = false;
  next.pendingClip.reset();
  states_.push_back(next);
}

void Canvas::restore() {
  if (states_.size() == 1) return;
  if (state().savedCairo) {
    cairo_restore(cr_);
    matrixOrigin_.reset();
  }
  states_.pop_back();
}

void Canvas::translate(Offset by) { states_.back().origin = state().origin + by; }

void Canvas::clip(Rect area) { clip(area, Shape::rectangle()); }

Rect Canvas::clipBounds() const {
  return state().clip.shifted({-state().origin.x, -state().origin.y});
}

detail::PixelCircle Canvas::toPixels(Offset centre, double radius, double opacity) const {
  const Offset at = state().origin + centre;
  return {at.x * devicePixelRatio_, at.y * devicePixelRatio_, radius * devicePixelRatio_, opacity};
}

detail::PixelBounds Canvas::clipPixels() const {
  const Rect c = state().clip;
  auto pixel = [&](double logical) {
    return static_cast<int>(std::lround(logical * devicePixelRatio_));
  };
  return {pixel(c.left), pixel(c.top), pixel(c.right()), pixel(c.bottom())};
}

// Only cairo's own drawing needs cairo's clip, and many repaints draw nothing with cairo: each
// level's clip waits until then, and cairo itself until the first drawing that needs it.
void Canvas::prepareCairo() {
  if (cr_ == nullptr) {
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, devicePixelRatio_, devicePixelRatio_);
    matrixOrigin_ = Offset{};
  }
  pixels_->beforeCairoDraws();
  for (State& level : states_) {
    if (!level.pendingClip) continue;
    if (!level.savedCairo) {
      cairo_save(cr_);
      level.savedCairo = true;
    }
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, devicePixelRatio_, devicePixelRatio_);
    cairo_set_matrix(cr_, &scale);
    matrixOrigin_ = Offset{};
    detail::tracePath(cr_, level.pendingClip->area, level.pendingClip->shape);
    cairo_clip(cr_);
    level.pendingClip.reset();
  }
  syncMatrix();
}

void Canvas::clip(Rect area, Shape shape) {
  State& current = states_.back();
  // One clip waits per level; a second one sends the first on to cairo.
  if (current.pendingClip) prepareCairo();
  const Rect placed = area.shifted(current.origin);
  current.pendingClip = PendingClip{placed, shape};
  current.clip = current.clip.intersect(placed);
  if (shape.kind == Shape::Kind::rectangle) return;
  if (shape.kind == Shape::Kind::circle && current.shape.kind == ShapeClip::Kind::none) {
    const detail::PixelCircle c = toPixels(area.centre(), std::min(area.width, area.height) / 2);
    current.shape = {ShapeClip::Kind::circle, c.x, c.y, c.radius};
  } else {
    current.shape.kind = ShapeClip::Kind::irregular;
  }
}

// A layer is a cairo group of its own, which only cairo draws into.
void Canvas::beginLayer() {
  prepareCairo();
  cairo_push_group(cr_);
  State layer = state();
  layer.inLayer = true;
  layer.savedCairo = false;
  states_.push_back(layer);
}

void Canvas::endLayer(double opacity) {
  restore();
  // The group is placed by the matrix it was begun with.
  prepareCairo();
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, opacity);
  matrixOrigin_.reset();
}

bool Canvas::drawsPixelsDirectly() const {
  return state().shape.kind != ShapeClip::Kind::irregular && !state().inLayer;
}

void Canvas::fillPixelCircles(std::span<const Circle> circles, Color color) const {
  std::vector<detail::PixelCircle> pixels;
  pixels.reserve(circles.size());
  for (const Circle& c : circles) pixels.push_back(toPixels(c.centre, c.radius, c.opacity));
  const ShapeClip& shape = state().shape;
  std::optional<detail::PixelCircle> clip;
  if (shape.kind == ShapeClip::Kind::circle) clip = {shape.x, shape.y, shape.radius};
  detail::fillCircles(*pixels_, clipPixels(), pixels, color, clip);
}

bool Canvas::insideShapeClip(detail::PixelBounds area) const {
  const ShapeClip& shape = state().shape;
  if (shape.kind == ShapeClip::Kind::none) return true;
  if (shape.kind != ShapeClip::Kind::circle) return false;
  auto inside = [&](int x, int y) {
    return std::hypot(x - shape.x, y - shape.y) <= shape.radius - 1;
  };
  return inside(area.left, area.top) && inside(area.right, area.top) &&
         inside(area.left, area.bottom) && inside(area.right, area.bottom);
}

bool Canvas::coversClipCircle(Rect area) const {
  const ShapeClip& shape = state().shape;
  if (shape.kind != ShapeClip::Kind::circle || !drawsPixelsDirectly()) return false;
  const detail::PixelCircle topLeft = toPixels(area.origin(), 0);
  const detail::PixelCircle bottomRight = toPixels({area.right(), area.bottom()}, 0);
  return topLeft.x <= shape.x - shape.radius && bottomRight.x >= shape.x + shape.radius &&
         topLeft.y <= shape.y - shape.radius && bottomRight.y >= shape.y + shape.radius;
}

void Canvas::fillCircles(std::span<const Circle> circles, Color color) {
  if (drawsPixelsDirectly()) {
    fillPixelCircles(circles, color);
    return;
  }
  prepareCairo();
  for (const Circle& c : circles) {
    if (c.radius <= 0) continue;
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, c.centre.x, c.centre.y, c.radius, 0, 2 * std::numbers::pi);
    setSource(cr_, color.withOpacity(color.alpha() * c.opacity));
    cairo_fill(cr_);
  }
}

std::optional<detail::PixelBounds> Canvas::wholePixels(Rect area) const {
  const Offset origin = state().origin;
  std::array<double, 4> edges{(area.left + origin.x) * devicePixelRatio_,
                              (area.top + origin.y) * devicePixelRatio_,
                              (area.right() + origin.x) * devicePixelRatio_,
                              (area.bottom() + origin.y) * devicePixelRatio_};
  std::array<int, 4> pixels{};
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const double whole = std::round(edges[i]);
    if (std::abs(edges[i] - whole) > 1e-6 || std::abs(whole) > 1e9) return std::nullopt;
    pixels[i] = static_cast<int>(whole);
  }
  return detail::PixelBounds{pixels[0], pixels[1], pixels[2], pixels[3]};
}

void Canvas::fill(Color color) {
  if (state().shape.kind == ShapeClip::Kind::none && drawsPixelsDirectly()) {
    if (auto pixels = wholePixels(clipBounds())) {
      detail::fillRectangle(*pixels_, *pixels, color);
      return;
    }
  }
  prepareCairo();
  setSource(cr_, color);
  cairo_paint(cr_);
}

void Canvas::fill(Rect area, Shape shape, Color color) {
  if (shape.kind == Shape::Kind::circle && drawsPixelsDirectly()) {
    const Circle whole{area.centre(), std::min(area.width, area.height) / 2};
    const detail::PixelCircle c = toPixels(whole.centre, whole.radius);
    // A round surface unclipped, as a button is: its coverage is the same every frame.
    if (state().shape.kind == ShapeClip::Kind::none && c.radius > 0 && c.radius < 1024) {
      const detail::PixelPoint at{static_cast<int>(std::floor(c.x - c.radius - 1)),
                                  static_cast<int>(std::floor(c.y - c.radius - 1))};
      cairo_surface_t* mask = masks_.circle(c.radius, {c.x - at.x, c.y - at.y});
      detail::compositeMask(*pixels_, mask, at, clipPixels(), color);
      return;
    }
    fillPixelCircles({&whole, 1}, color);
    return;
  }
  if (shape.kind == Shape::Kind::rectangle && state().shape.kind == ShapeClip::Kind::none &&
      drawsPixelsDirectly()) {
    if (auto pixels = wholePixels(area)) {
      detail::fillRectangle(*pixels_, detail::intersect(*pixels, clipPixels()), color);
      return;
    }
  }
  if (shape.kind == Shape::Kind::rectangle && coversClipCircle(area)) {
    const ShapeClip& clip = state().shape;
    const detail::PixelCircle circle{clip.x, clip.y, clip.radius};
    detail::fillCircles(*pixels_, clipPixels(), {&circle, 1}, color, std::nullopt);
    return;
  }
  prepareCairo();
  detail::tracePath(cr_, area, shape);
  setSource(cr_, color);
  cairo_fill(cr_);
}

void Canvas::fillPolygons(Rect box, double unitSize, std::span<const Polygon> polygons,
                          Color color) {
  if (drawsPixelsDirectly()) {
    if (auto pixels = wholePixels(box); pixels && insideShapeClip(*pixels)) {
      const int width = pixels->right - pixels->left;
      const int height = pixels->bottom - pixels->top;
      if (width > 0 && height > 0) {
        detail::compositeMask(*pixels_, masks_.polygons(polygons, unitSize, width, height),
                              {pixels->left, pixels->top}, clipPixels(), color);
      }
      return;
    }
  }
  prepareCairo();
  detail::tracePolygons(cr_, box, unitSize, polygons);
  setSource(cr_, color);
  cairo_fill(cr_);
}

bool Canvas::fillMasksDirectly(std::span<const PlacedMask> masks, Color color) {
  if (!drawsPixelsDirectly()) return false;
  std::vector<detail::PlacedCoverage> placed;
  placed.reserve(masks.size());
  for (const PlacedMask& m : masks) {
    if (m.coverage == nullptr) continue;
    const Offset at = state().origin + m.at;
    // Halves round up, as cairo rounds glyph positions.
    placed.push_back({m.coverage,
                      {static_cast<int>(std::floor(at.x * devicePixelRatio_ + 0.5)) + m.left,
                       static_cast<int>(std::floor(at.y * devicePixelRatio_ + 0.5)) + m.top}});
  }
  for (const detail::PlacedCoverage& p : placed) {
    if (!insideShapeClip(detail::intersect(detail::boundsOf(p), clipPixels()))) return false;
  }
  if (!placed.empty()) detail::compositeMasks(*pixels_, placed, clipPixels(), color);
  return true;
}

void Canvas::shadow(Rect area, Shape shape, double elevation) {
  if (elevation <= 0 || area.isEmpty()) return;
  const MaskCache::Mask& mask = masks_.shadow(area.size(), shape, elevation, devicePixelRatio_);
  const Rect corner{area.left - mask.margin, area.top - mask.margin, 0, 0};
  if (state().shape.kind == ShapeClip::Kind::none && drawsPixelsDirectly()) {
    if (auto at = wholePixels(corner)) {
      detail::compositeMask(*pixels_, mask.surface, {at->left, at->top}, clipPixels(),
                            colors::black);
      return;
    }
  }
  prepareCairo();
  MaskCache::paint(cr_, mask, area);
}

}  // namespace brindel
