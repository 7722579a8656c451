#pragma once

#include <cairo.h>

#include <brindel/canvas.hpp>
#include <memory>
#include <span>

namespace brindel::detail {

// Masks made once and kept for later frames: blurred shadows by shape, size, elevation and
// scale, filled outlines (icons) by their points and size in pixels, and round surfaces.
class MaskCache {
 public:
  MaskCache();
  MaskCache(const MaskCache&) = delete;
  MaskCache& operator=(const MaskCache&) = delete;
  ~MaskCache();

  struct Mask {
    cairo_surface_t* surface = nullptr;  // 8-bit coverage, at the device pixel ratio
    double margin = 0;  // logical px the mask extends beyond the shape on every side
  };
  const Mask& shadow(Size size, Shape shape, double elevation, double devicePixelRatio);
  static void paint(cairo_t* cr, const Mask& mask, Rect area);
  // An 8-bit coverage image `width` x `height` of `polygons` filled over all of it, their unit
  // box `unitSize` stretched to the image; owned by the cache.
  cairo_surface_t* polygons(std::span<const Polygon> polygons, double unitSize, int width,
                            int height);
  // Circles cached as masks are smaller than this many pixels across the radius: a larger one
  // would keep megabytes for one round surface.
  static constexpr double circleRadiusLimit = 1024;
  // An 8-bit coverage image of a circle of `radius` pixels centred at `centre` from its top left;
  // owned by the cache, which keeps the few most recently made.
  cairo_surface_t* circle(double radius, Offset centre);

 private:
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace brindel::detail
