#pragma once

#include <cairo.h>

#include <brindel/image.hpp>

namespace brindel::detail {

// A cairo image surface over the pixels of `image`, which must outlive it; the caller destroys
// it, after cairo_surface_flush once cairo has drawn.
inline cairo_surface_t* cairoSurfaceFor(Image& image) {
  return cairo_image_surface_create_for_data(image.data(), CAIRO_FORMAT_ARGB32, image.width(),
                                             image.height(), image.stride());
}

}  // namespace brindel::detail
