#include <cairo.h>

#include <numbers>

#include "path.hpp"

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

Canvas::Canvas(Image& target, double devicePixelRatio, ShadowCache& shadows)
    : cr_(cairo_create(target.surface())), devicePixelRatio_(devicePixelRatio), shadows_(shadows) {
  cairo_scale(cr_, devicePixelRatio, devicePixelRatio);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_flush(cairo_get_target(cr_));
}

void Canvas::save() { cairo_save(cr_); }
void Canvas::restore() { cairo_restore(cr_); }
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
}

void Canvas::beginLayer() { cairo_push_group(cr_); }

void Canvas::endLayer(double opacity) {
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, opacity);
}

void Canvas::fillCircle(Offset centre, double radius, Color color) {
  if (radius <= 0) return;
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
  setSource(cr_, color);
  cairo_fill(cr_);
}

void Canvas::fill(Color color) {
  setSource(cr_, color);
  cairo_paint(cr_);
}

void Canvas::fill(Rect area, Shape shape, Color color) {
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
