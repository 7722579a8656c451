#include <cairo.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "glyph_font.hpp"
#include "image_surface.hpp"
#include "masks.hpp"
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

DrawingCache::DrawingCache() : masks_(std::make_unique<detail::MaskCache>()) {}
DrawingCache::~DrawingCache() = default;

struct Canvas::Targets {
  Targets(Image& target, detail::MaskCache& masks) : image(target), pixels(target), masks(masks) {}

  Image& image;
  // cairo's view of the image, made when cairo first draws: many frames need none.
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  detail::PixelTarget pixels;
  detail::MaskCache& masks;
  // Kept from line to line of text, so that drawing one allocates nothing.
  std::vector<detail::PlacedCoverage> placed;
  std::vector<std::shared_ptr<const GlyphFont::Coverage>> heldGlyphs;  // the placed masks'
  std::vector<cairo_glyph_t> glyphs;
};

Canvas::Canvas(Image& target, double devicePixelRatio, DrawingCache& cache)
    : targets_(std::make_unique<Targets>(target, *cache.masks_)),
      devicePixelRatio_(devicePixelRatio) {
  states_.reserve(32);
  State whole;
  whole.clip = {0, 0, target.width() / devicePixelRatio, target.height() / devicePixelRatio};
  states_.push_back(whole);
}

Canvas::~Canvas() {
  targets_->pixels.beforeCairoDraws();
  if (targets_->cr == nullptr) return;
  cairo_destroy(targets_->cr);
  cairo_surface_flush(targets_->surface);
  cairo_surface_destroy(targets_->surface);
}

void Canvas::syncMatrix() const {
  const Offset origin = state().origin;
  if (matrixOrigin_ == origin) return;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, devicePixelRatio_, devicePixelRatio_);
  cairo_matrix_translate(&m, origin.x, origin.y);
  cairo_set_matrix(targets_->cr, &m);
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
    cairo_restore(targets_->cr);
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

PixelRect Canvas::clipPixels() const {
  const Rect c = state().clip;
  auto pixel = [&](double logical) {
    return static_cast<int>(std::lround(logical * devicePixelRatio_));
  };
  return {pixel(c.left), pixel(c.top), pixel(c.right()), pixel(c.bottom())};
}

// Only cairo's own drawing needs cairo's clip, and many repaints draw nothing with cairo: each
// level's clip waits until then, and cairo itself until the first drawing that needs it.
void Canvas::prepareCairo() {
  if (targets_->cr == nullptr) {
    targets_->surface = detail::cairoSurfaceFor(targets_->image);
    targets_->pixels.shareWithCairo(targets_->surface);
    targets_->cr = cairo_create(targets_->surface);
    cairo_scale(targets_->cr, devicePixelRatio_, devicePixelRatio_);
    matrixOrigin_ = Offset{};
  }
  targets_->pixels.beforeCairoDraws();
  for (State& level : states_) {
    if (!level.pendingClip) continue;
    if (!level.savedCairo) {
      cairo_save(targets_->cr);
      level.savedCairo = true;
    }
    cairo_matrix_t scale;
    cairo_matrix_init_scale(&scale, devicePixelRatio_, devicePixelRatio_);
    cairo_set_matrix(targets_->cr, &scale);
    matrixOrigin_ = Offset{};
    detail::tracePath(targets_->cr, level.pendingClip->area, level.pendingClip->shape);
    cairo_clip(targets_->cr);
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
  cairo_push_group(targets_->cr);
  State layer = state();
  layer.inLayer = true;
  layer.savedCairo = false;
  states_.push_back(layer);
}

void Canvas::endLayer(double opacity) {
  restore();
  // The group is placed by the matrix it was begun with.
  prepareCairo();
  cairo_pop_group_to_source(targets_->cr);
  cairo_paint_with_alpha(targets_->cr, opacity);
  matrixOrigin_.reset();
}

// --------------------------------------------------------------------------------------------
// Where each drawing goes.
//
// Every drawing intent decides here, and nowhere else, whether it writes pixels itself (through
// pixman and the kernels in pixels.cpp and masks.cpp) or has cairo draw it. Writing pixels is
// what most frames do and costs a fraction of cairo's whole drawing path; cairo is the general
// case. Both give the same pixels but for anti-aliasing (tests/canvas_test.cpp), and text the
// very same pixels (tests/text_pixels_test.cpp). The rules:
//
//   - In a layer, cairo draws: a layer is a cairo group, which only cairo draws into.
//   - Under an irregular clip (a rounded rectangle, a second circle), cairo draws. Pixels honour
//     a rectangle clip by its bounds, and one circle clip either by coverage (circles) or by
//     lying wholly inside it (masks).
//   - Otherwise, pixels are written:
//       fill(colour)     when the clip is a rectangle on whole pixels;
//       fill(circle)     from a cached mask when unclipped and smaller than the cache's limit
//                        (a button), else from each pixel's distance to the edge;
//       fill(rectangle)  when its edges fall on whole pixels under a rectangle clip, or when it
//                        covers the whole of a circle clip (an overlay on a round surface);
//       fillCircles      always;
//       fillPolygons     from a cached mask when the box lies on whole pixels inside the clip;
//       fillGlyphs       from cached glyph masks when every glyph lies inside the clip;
//       shadow           from a cached mask when its corner lies on whole pixels under a
//                        rectangle clip.
//
// When cairo draws, it is first handed the clips it has not seen (prepareCairo).
// --------------------------------------------------------------------------------------------

bool Canvas::drawsPixelsDirectly() const {
  return state().shape.kind != ShapeClip::Kind::irregular && !state().inLayer;
}

void Canvas::fill(Color color) {
  if (fillPixels(color)) return;
  prepareCairo();
  setSource(targets_->cr, color);
  cairo_paint(targets_->cr);
}

void Canvas::fill(Rect area, Shape shape, Color color) {
  if (fillPixels(area, shape, color)) return;
  prepareCairo();
  detail::tracePath(targets_->cr, area, shape);
  setSource(targets_->cr, color);
  cairo_fill(targets_->cr);
}

void Canvas::fillCircles(std::span<const Circle> circles, Color color) {
  if (drawsPixelsDirectly()) {
    fillPixelCircles(circles, color);
    return;
  }
  prepareCairo();
  cairo_t* cr = targets_->cr;
  for (const Circle& c : circles) {
    if (c.radius <= 0) continue;
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.centre.x, c.centre.y, c.radius, 0, 2 * std::numbers::pi);
    setSource(cr, color.withOpacity(color.alpha() * c.opacity));
    cairo_fill(cr);
  }
}

void Canvas::fillPolygons(Rect box, double unitSize, std::span<const Polygon> polygons,
                          Color color) {
  if (fillPolygonPixels(box, unitSize, polygons, color)) return;
  prepareCairo();
  detail::tracePolygons(targets_->cr, box, unitSize, polygons);
  setSource(targets_->cr, color);
  cairo_fill(targets_->cr);
}

void Canvas::fillGlyphs(GlyphFont& font, std::span<const Glyph> glyphs, Color color) {
  if (fillGlyphPixels(font, glyphs, color)) return;
  prepareCairo();
  std::vector<cairo_glyph_t>& placed = targets_->glyphs;
  placed.clear();
  for (const Glyph& g : glyphs) placed.push_back({g.index, g.at.x, g.at.y});
  // Every drawing operation sets its own source and font, so nothing here needs undoing.
  cairo_set_scaled_font(targets_->cr, font.cairoFont());
  setSource(targets_->cr, color);
  cairo_show_glyphs(targets_->cr, placed.data(), static_cast<int>(placed.size()));
}

void Canvas::shadow(Rect area, Shape shape, double elevation) {
  if (elevation <= 0 || area.isEmpty()) return;
  if (shadowPixels(area, shape, elevation)) return;
  prepareCairo();
  detail::MaskCache::paint(
      targets_->cr, *targets_->masks.shadow(area.size(), shape, elevation, devicePixelRatio_),
      area);
}

// The pixel paths, each true when it has drawn.

bool Canvas::fillPixels(Color color) {
  if (state().shape.kind != ShapeClip::Kind::none || !drawsPixelsDirectly()) return false;
  const auto pixels = wholePixels(clipBounds());
  if (!pixels) return false;
  detail::fillRectangle(targets_->pixels, *pixels, color);
  return true;
}

bool Canvas::fillPixels(Rect area, Shape shape, Color color) {
  if (!drawsPixelsDirectly()) return false;
  const bool unclipped = state().shape.kind == ShapeClip::Kind::none;
  if (shape.kind == Shape::Kind::circle) {
    const Circle whole{area.centre(), std::min(area.width, area.height) / 2};
    const detail::PixelCircle c = toPixels(whole.centre, whole.radius);
    // A round surface unclipped, as a button is: its coverage is the same every frame.
    if (unclipped && c.radius > 0 && c.radius < detail::MaskCache::circleRadiusLimit) {
      const PixelRect reach = detail::reachOf(c);
      const detail::PixelPoint at{reach.left, reach.top};
      const detail::MaskCache::HeldMask mask =
          targets_->masks.circle(c.radius, {c.x - at.x, c.y - at.y});
      detail::compositeMask(targets_->pixels, mask->surface(), at, clipPixels(), color);
      return true;
    }
    fillPixelCircles({&whole, 1}, color);
    return true;
  }
  if (shape.kind != Shape::Kind::rectangle) return false;
  if (unclipped) {
    const auto pixels = wholePixels(area);
    if (!pixels) return false;
    detail::fillRectangle(targets_->pixels, pixels->intersect(clipPixels()), color);
    return true;
  }
  if (!coversClipCircle(area)) return false;
  const ShapeClip& clip = state().shape;
  const detail::PixelCircle circle{clip.x, clip.y, clip.radius};
  detail::fillCircles(targets_->pixels, clipPixels(), {&circle, 1}, color, std::nullopt);
  return true;
}

bool Canvas::fillPolygonPixels(Rect box, double unitSize, std::span<const Polygon> polygons,
                               Color color) {
  if (!drawsPixelsDirectly()) return false;
  const auto pixels = wholePixels(box);
  if (!pixels || !insideShapeClip(*pixels)) return false;
  const int width = pixels->right - pixels->left;
  const int height = pixels->bottom - pixels->top;
  if (width > 0 && height > 0) {
    const detail::MaskCache::HeldMask mask =
        targets_->masks.polygons(polygons, unitSize, width, height);
    detail::compositeMask(targets_->pixels, mask->surface(), {pixels->left, pixels->top},
                          clipPixels(), color);
  }
  return true;
}

bool Canvas::fillGlyphPixels(GlyphFont& font, std::span<const Glyph> glyphs, Color color) {
  if (!drawsPixelsDirectly()) return false;
  std::vector<detail::PlacedCoverage>& placed = targets_->placed;
  placed.clear();
  // Finding a glyph may push an earlier one of the line out of the font's cache.
  std::vector<std::shared_ptr<const GlyphFont::Coverage>>& held = targets_->heldGlyphs;
  held.clear();
  for (const Glyph& g : glyphs) {
    std::shared_ptr<const GlyphFont::Coverage> glyph = font.glyph(g.index);
    if (glyph->mask == nullptr) continue;
    const Offset at = state().origin + g.at;
    // Halves round up, as cairo rounds glyph positions.
    placed.push_back({glyph->mask,
                      {static_cast<int>(std::floor(at.x * devicePixelRatio_ + 0.5)) + glyph->left,
                       static_cast<int>(std::floor(at.y * devicePixelRatio_ + 0.5)) + glyph->top}});
    held.push_back(std::move(glyph));
  }
  for (const detail::PlacedCoverage& p : placed) {
    if (!insideShapeClip(detail::boundsOf(p).intersect(clipPixels()))) return false;
  }
  if (!placed.empty()) detail::compositeMasks(targets_->pixels, placed, clipPixels(), color);
  return true;
}

bool Canvas::shadowPixels(Rect area, Shape shape, double elevation) {
  if (state().shape.kind != ShapeClip::Kind::none || !drawsPixelsDirectly()) return false;
  const detail::MaskCache::HeldMask mask =
      targets_->masks.shadow(area.size(), shape, elevation, devicePixelRatio_);
  const auto at = wholePixels({area.left - mask->margin(), area.top - mask->margin(), 0, 0});
  if (!at) return false;
  detail::compositeMask(targets_->pixels, mask->surface(), {at->left, at->top}, clipPixels(),
                        colors::black);
  return true;
}

void Canvas::fillPixelCircles(std::span<const Circle> circles, Color color) const {
  std::vector<detail::PixelCircle> pixels;
  pixels.reserve(circles.size());
  for (const Circle& c : circles) pixels.push_back(toPixels(c.centre, c.radius, c.opacity));
  const ShapeClip& shape = state().shape;
  std::optional<detail::PixelCircle> clip;
  if (shape.kind == ShapeClip::Kind::circle) clip = {shape.x, shape.y, shape.radius};
  detail::fillCircles(targets_->pixels, clipPixels(), pixels, color, clip);
}

bool Canvas::insideShapeClip(PixelRect area) const {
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

std::optional<PixelRect> Canvas::wholePixels(Rect area) const {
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
  return PixelRect{pixels[0], pixels[1], pixels[2], pixels[3]};
}

}  // namespace brindel
