#pragma once

#include <brindel/color.hpp>
#include <brindel/geometry.hpp>
#include <brindel/image.hpp>
#include <cstdint>
#include <optional>
#include <span>

typedef struct _cairo_surface cairo_surface_t;
typedef union pixman_image pixman_image_t;

namespace brindel::detail {

// A circle in the target's pixels; `opacity` scales the alpha of the colour it is filled with.
struct PixelCircle {
  double x;
  double y;
  double radius;
  double opacity = 1;
};

// The whole pixels a circle touches, its anti-aliased edge included.
inline PixelRect reachOf(const PixelCircle& c) { return circlePixelReach({c.x, c.y}, c.radius, 1); }

struct PixelPoint {
  int x;
  int y;
};

// A frame that cairo and the functions below both draw into, wrapped once for a whole repaint:
// cairo has finished its own drawing before pixels are written here, and is told of pixels
// written behind its back before it draws again.
class PixelTarget {
 public:
  explicit PixelTarget(Image& image);
  PixelTarget(const PixelTarget&) = delete;
  PixelTarget& operator=(const PixelTarget&) = delete;
  ~PixelTarget();

  // From now on cairo too draws into the frame, through `surface`.
  void shareWithCairo(cairo_surface_t* surface) { surface_ = surface; }
  void beforeCairoDraws();
  // The frame as pixman sees it, ready to be written.
  pixman_image_t* beginWriting();
  PixelRect bounds() const { return {0, 0, width_, height_}; }

 private:
  cairo_surface_t* surface_ = nullptr;
  pixman_image_t* image_;
  int width_;
  int height_;
  bool cairoMayHaveDrawn_ = false;
  bool written_ = false;
};

// `color` over the pixels of `target` inside `area`.
void fillRectangle(PixelTarget& target, PixelRect area, Color color);

// `color` over the pixels of `target` through the 8-bit coverage image `mask` placed with its top
// left at `at`, inside `clip` only.
void compositeMask(PixelTarget& target, cairo_surface_t* mask, PixelPoint at, PixelRect clip,
                   Color color);

// An 8-bit coverage image placed with its top left at `at`.
struct PlacedCoverage {
  cairo_surface_t* mask;
  PixelPoint at;
};

// The pixels the mask covers where it is placed.
PixelRect boundsOf(const PlacedCoverage& placed);

// `color` over the pixels of `target` through the masks, inside `clip` only. Masks that overlap
// are added together first and the colour is laid once through their sum, as cairo lays
// overlapping glyphs; masks apart are laid one by one, which comes to the same pixels.
void compositeMasks(PixelTarget& target, std::span<const PlacedCoverage> masks, PixelRect clip,
                    Color color);

// Composites `color` over the pixels of `target` inside `bounds` where the circles cover them
// (each at its opacity, in order), and only inside `clip` when given. Coverage comes from each
// pixel's distance to the edge, which for circles is both exact and far cheaper than flattening
// arcs into polygons: ripples draw several of them every frame.
void fillCircles(PixelTarget& target, PixelRect bounds, std::span<const PixelCircle> circles,
                 Color color, const std::optional<PixelCircle>& clip);

}  // namespace brindel::detail
