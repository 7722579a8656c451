#include <cairo.h>

#include <cmath>
#include <numbers>

#include "circles.hpp"
#include "path.hpp"

namespace brindel {

namespace {

void setSource(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}

// The canvas only ever scales (by the device pixel ratio) and translates.
detail::PixelCircle toPixels(cairo_t* cr, Offset centre, double radius, double opacity = 1) {
  double x = centre.x;
  double y = centre.y;
  double r = radius;
  double unused = 0;
  cairo_user_to_device(cr, &x, &y);
  cairo_user_to_device_distance(cr, &r, &unused);
  return {x, y, r, opacity};
}

// The clip's bounding box in whole pixels.
detail::PixelBounds clipPixels(cairo_t* cr) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &x2, &y2);
  return {static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)),
          static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2))};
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

Canvas::Canvas(Image& target, double devicePixelRatio, ShadowCache& shadows)
    : cr_(cairo_create(target.surface())), devicePixelRatio_(devicePixelRatio), shadows_(shadows) {
  cairo_scale(cr_, devicePixelRatio, devicePixelRatio);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_flush(cairo_get_target(cr_));
}

void Canvas::save() {
  cairo_save(cr_);
  shapeClips_.push_back(shapeClips_.back());
}

void Canvas::restore() {
  cairo_restore(cr_);
  if (shapeClips_.size() > 1) shapeClips_.pop_back();
}
void Canvas::translate(Offset by) { cairo_translate(cr_, by.x, by.y); }

void Canvas::clip(Rect area) { clip(area, Shape::rectangle()); }

Rect Canvas::clipBounds() const {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  return {x1, y1, x2 - x1, y2 - y1};
}

void Canvas::clip(Rect area, Shape shape) {
  detail::tracePath(cr_, area, shape);
  cairo_clip(cr_);
  ShapeClip& current = shapeClips_.back();
  if (shape.kind == Shape::Kind::rectangle) return;
  if (shape.kind == Shape::Kind::circle && current.kind == ShapeClip::Kind::none) {
    const detail::PixelCircle c =
        toPixels(cr_, area.centre(), std::min(area.width, area.height) / 2);
    current = {ShapeClip::Kind::circle, c.x, c.y, c.radius};
  } else {
    current.kind = ShapeClip::Kind::irregular;
  }
}

// A layer is a cairo group of its own, which only cairo draws into.
void Canvas::beginLayer() {
  cairo_push_group(cr_);
  shapeClips_.push_back({ShapeClip::Kind::irregular});
}

void Canvas::endLayer(double opacity) {
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, opacity);
  if (shapeClips_.size() > 1) shapeClips_.pop_back();
}

bool Canvas::drawsPixelsDirectly() const {
  return shapeClips_.back().kind != ShapeClip::Kind::irregular &&
         cairo_get_group_target(cr_) == cairo_get_target(cr_);
}

void Canvas::fillPixelCircles(std::span<const Circle> circles, Color color) const {
  std::vector<detail::PixelCircle> pixels;
  pixels.reserve(circles.size());
  for (const Circle& c : circles) pixels.push_back(toPixels(cr_, c.centre, c.radius, c.opacity));
  const ShapeClip& shape = shapeClips_.back();
  std::optional<detail::PixelCircle> clip;
  if (shape.kind == ShapeClip::Kind::circle) clip = {shape.x, shape.y, shape.radius};
  detail::fillCircles(cairo_get_target(cr_), clipPixels(cr_), pixels, color, clip);
}

bool Canvas::coversClipCircle(Rect area) const {
  const ShapeClip& shape = shapeClips_.back();
  if (shape.kind != ShapeClip::Kind::circle || !drawsPixelsDirectly()) return false;
  double left = area.left, top = area.top, right = area.right(), bottom = area.bottom();
  cairo_user_to_device(cr_, &left, &top);
  cairo_user_to_device(cr_, &right, &bottom);
  return left <= shape.x - shape.radius && right >= shape.x + shape.radius &&
         top <= shape.y - shape.radius && bottom >= shape.y + shape.radius;
}

void Canvas::fillCircles(std::span<const Circle> circles, Color color) {
  if (drawsPixelsDirectly()) {
    fillPixelCircles(circles, color);
    return;
  }
  for (const Circle& c : circles) {
    if (c.radius <= 0) continue;
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, c.centre.x, c.centre.y, c.radius, 0, 2 * std::numbers::pi);
    setSource(cr_, color.withOpacity(color.alpha() * c.opacity));
    cairo_fill(cr_);
  }
}

void Canvas::fill(Color color) {
  setSource(cr_, color);
  cairo_paint(cr_);
}

void Canvas::fill(Rect area, Shape shape, Color color) {
  if (shape.kind == Shape::Kind::circle && drawsPixelsDirectly()) {
    const Circle whole{area.centre(), std::min(area.width, area.height) / 2};
    fillPixelCircles({&whole, 1}, color);
    return;
  }
  if (shape.kind == Shape::Kind::rectangle && coversClipCircle(area)) {
    const ShapeClip& clip = shapeClips_.back();
    const detail::PixelCircle circle{clip.x, clip.y, clip.radius};
    detail::fillCircles(cairo_get_target(cr_), clipPixels(cr_), {&circle, 1}, color, std::nullopt);
    return;
  }
  detail::tracePath(cr_, area, shape);
  setSource(cr_, color);
  cairo_fill(cr_);
}

void Canvas::fillPolygons(Rect box, double unitSize, std::span<const Polygon> polygons,
                          Color color) {
  const double sx = box.width / unitSize;
  const double sy = box.height / unitSize;
  for (const Polygon& polygon : polygons) {
    bool first = true;
    for (Offset p : polygon.points) {
      const double x = box.left + p.x * sx;
      const double y = box.top + p.y * sy;
      first ? cairo_move_to(cr_, x, y) : cairo_line_to(cr_, x, y);
      first = false;
    }
    cairo_close_path(cr_);
  }
  setSource(cr_, color);
  cairo_fill(cr_);
}

void Canvas::shadow(Rect area, Shape shape, double elevation) {
  if (elevation <= 0 || area.isEmpty()) return;
  ShadowCache::paint(cr_, shadows_.lookup(area.size(), shape, elevation, devicePixelRatio_), area);
}

}  // namespace brindel
