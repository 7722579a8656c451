#pragma once

#include <brindel/canvas.hpp>

namespace brindel::detail {

// Adds the outline of `shape` over `area` to the current cairo path.
void tracePath(cairo_t* cr, Rect area, Shape shape);

}  // namespace brindel::detail
