#pragma once

#include <brindel/canvas.hpp>

namespace brindel::detail {

// Adds the outline of `shape` over `area` to the current cairo path.
void tracePath(cairo_t* cr, Rect area, Shape shape);

// Adds `polygons`, whose unit box is `unitSize` across, stretched over `box`.
void tracePolygons(cairo_t* cr, Rect box, double unitSize, std::span<const Polygon> polygons);

}  // namespace brindel::detail
