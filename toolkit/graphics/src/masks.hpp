#pragma once

#include <cairo.h>

#include <brindel/canvas.hpp>
#include <memory>
#include <span>

namespace brindel::detail {

// Masks made once and kept for later frames: blurred shadows by shape, size, elevation and
// scale, filled outlines (icons) by their points and size in pixels, and round surfaces, each
// kind up to a budget of bytes, the most recently used kept (masks.cpp says why each budget).
class MaskCache {
 public:
  MaskCache();
  MaskCache(const MaskCache&) = delete;
  MaskCache& operator=(const MaskCache&) = delete;
  ~MaskCache();

  // An 8-bit coverage image at the device pixel ratio, destroyed with this.
  class Mask {
   public:
    // Takes over `surface`; `margin` is how far, in logical px, it reaches beyond its shape on
    // every side.
    explicit Mask(cairo_surface_t* surface, double margin = 0);
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    ~Mask();
    cairo_surface_t* surface() const { return surface_; }
    double margin() const { return margin_; }
    // What its pixels take.
    std::size_t bytes() const;

   private:
    cairo_surface_t* surface_;
    double margin_;
  };
  // A mask as the cache hands it out: it stays valid for as long as it is held, after the cache
  // has let go of it too, so that the frame that asked may use one larger than the budget.
  using HeldMask = std::shared_ptr<const Mask>;

  HeldMask shadow(Size size, Shape shape, double elevation, double devicePixelRatio);
  static void paint(cairo_t* cr, const Mask& mask, Rect area);
  // An 8-bit coverage image `width` x `height` of `polygons` filled over all of it, their unit
  // box `unitSize` stretched to the image.
  HeldMask polygons(std::span<const Polygon> polygons, double unitSize, int width, int height);
  // Circles cached as masks are smaller than this many pixels across the radius: a larger one
  // would keep megabytes for one round surface.
  static constexpr double circleRadiusLimit = 1024;
  // An 8-bit coverage image of a circle of `radius` pixels centred at `centre` from its top left.
  HeldMask circle(double radius, Offset centre);

  // What the kept masks cost, in bytes.
  std::size_t bytes() const;

 private:
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace brindel::detail
