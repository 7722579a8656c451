#pragma once

#include <cairo.h>

#include <brindel/canvas.hpp>
#include <memory>
#include <span>

namespace brindel::detail {

// Masks made once and kept for later frames: blurred shadows by shape, size, elevation and
// scale, filled outlines (icons) by their points and size in pixels, and round surfaces, each
// kind up to a budget of bytes (below, with the reason for each), the most recently used kept.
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

  // The budgets hold what frames draw again and again with room to spare, and no more: a mask
  // for a size the window has left is only worth keeping while the window may come back to it.
  //
  // The top app bar's shadow is as wide as the window: about 270 kB at 3,000 px wide at scale 1,
  // 0.7 MB for a 4K screen's width at scale 2. This keeps the last few widths of such a window
  // besides the small shadows (a button's, a tooltip's, a few kB each) that every frame reuses;
  // a window being resized makes a new width at every step, which no budget would spare.
  static constexpr std::size_t shadowBudget = std::size_t{2} << 20;
  // Icons are a few kB each (a 24 px icon at scale 2 is 2.3 kB): hundreds fit.
  static constexpr std::size_t outlineBudget = std::size_t{1} << 20;
  // A round surface at the largest radius cached (a square of about 2,050 px, 4.2 MB) still fits,
  // or a thousand buttons; round surfaces stand still for many frames, but one that moves would
  // make a mask per place.
  static constexpr std::size_t roundBudget = std::size_t{5} << 20;

  // What the kept masks cost, in bytes.
  std::size_t bytes() const;

 private:
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace brindel::detail
