#pragma once

#include <brindel/color.hpp>
#include <brindel/geometry.hpp>
#include <brindel/image.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace brindel {

class MaskCache;
namespace detail {
struct PixelCircle;
struct PixelBounds;
class PixelTarget;
}  // namespace detail

// The outline of a surface: what is filled, clipped to and shadowed.
struct Shape {
  enum class Kind { rectangle, roundedRectangle, circle };
  Kind kind = Kind::rectangle;
  double cornerRadius = 0;

  static constexpr Shape rectangle() { return {}; }
  static constexpr Shape rounded(double radius) { return {Kind::roundedRectangle, radius}; }
  static constexpr Shape circle() { return {Kind::circle, 0}; }
  friend constexpr bool operator==(Shape, Shape) = default;
};

// A closed polygon in a unit box, scaled to the rectangle it is drawn in (icons).
struct Polygon {
  std::span<const Offset> points;
};

// A circle filled at `opacity` times its colour's own alpha (ripples).
struct Circle {
  Offset centre;
  double radius;
  double opacity = 1;
  friend bool operator==(const Circle&, const Circle&) = default;
};

// An 8-bit coverage image in device pixels whose top left lies `left`, `top` device px from the
// pixel nearest to `at`: glyphs, which cairo too places on whole pixels.
struct PlacedMask {
  cairo_surface_t* coverage;
  int left;
  int top;
  Offset at;
};

// Draws in logical pixels into an Image whose pixels are logical size x device pixel ratio.
class Canvas {
 public:
  Canvas(Image& target, double devicePixelRatio, MaskCache& masks);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();

  double devicePixelRatio() const { return devicePixelRatio_; }

  void save();
  void restore();
  void translate(Offset by);
  void clip(Rect area);
  void clip(Rect area, Shape shape);
  // The area drawing can still reach, in the current coordinates.
  Rect clipBounds() const;
  // What is drawn between these two is composited at `opacity`.
  void beginLayer();
  void endLayer(double opacity);

  void fill(Color color);
  void fill(Rect area, Shape shape, Color color);
  // Later circles are drawn over earlier ones.
  void fillCircles(std::span<const Circle> circles, Color color);
  void fillPolygons(Rect box, double unitSize, std::span<const Polygon> polygons, Color color);
  // Draws the masks by writing pixels where that can be done (not in a layer, nor under a clip
  // other than a rectangle or a circle around them all), and says whether it did; where it
  // cannot, the caller draws with cairo.
  bool fillMasksDirectly(std::span<const PlacedMask> masks, Color color);
  // Material elevation: a soft shadow under `area`, drawn before the surface itself.
  void shadow(Rect area, Shape shape, double elevation);

  // For drawing done with cairo itself, in the current coordinates.
  cairo_t* native() {
    prepareCairo();
    return cr_;
  }

 private:
  // The part of the clip that is not a rectangle, for the drawing that writes pixels itself:
  // nothing, one circle (in pixels), or something only cairo can honour.
  struct ShapeClip {
    enum class Kind { none, circle, irregular };
    Kind kind = Kind::none;
    double x = 0;
    double y = 0;
    double radius = 0;
  };
  // Circles, opaque rectangles and cached icon masks are drawn by writing pixels straight into
  // the image where the clip allows it.
  bool drawsPixelsDirectly() const;
  // Whether the pixels lie wholly inside the clip's shape, so that its bounds clip them alone.
  bool insideShapeClip(detail::PixelBounds area) const;
  // The pixels of a logical rectangle when its edges fall on whole pixels.
  std::optional<detail::PixelBounds> wholePixels(Rect area) const;
  void fillPixelCircles(std::span<const Circle> circles, Color color) const;
  // A rectangle over all of a circular clip draws just that circle (a round surface's overlay).
  bool coversClipCircle(Rect area) const;
  detail::PixelCircle toPixels(Offset centre, double radius, double opacity = 1) const;
  // The clip's bounding box in whole pixels.
  detail::PixelBounds clipPixels() const;

  // What save() keeps. Translations and clip bounds live here rather than in cairo, so that the
  // many boxes a repaint passes over cost no cairo calls; cairo's own state is saved only by a
  // level that clips.
  struct PendingClip {
    Rect area;  // in logical pixels of the image
    Shape shape;
  };
  struct State {
    Offset origin;  // of the current coordinates, in logical pixels of the image
    Rect clip;      // the clip's bounding box, in logical pixels of the image
    ShapeClip shape;
    bool savedCairo = false;
    bool inLayer = false;  // drawing goes to a cairo group, which only cairo draws into
    std::optional<PendingClip> pendingClip;  // set here, not yet given to cairo
  };
  const State& state() const { return states_.back(); }
  // Points cairo's matrix at the current origin before cairo draws.
  void syncMatrix() const;
  // Gives cairo the clips it has not seen yet and the current origin, before cairo draws.
  void prepareCairo();

  cairo_surface_t* surface_;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<detail::PixelTarget> pixels_;
  double devicePixelRatio_;
  MaskCache& masks_;
  std::vector<State> states_;
  mutable std::optional<Offset> matrixOrigin_;  // the origin cairo's matrix holds, when known
};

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
  // An 8-bit coverage image of a circle of `radius` pixels centred at `centre` from its top left;
  // owned by the cache, which keeps the few most recently made.
  cairo_surface_t* circle(double radius, Offset centre);
  // The elevation whose shadow is drawn for `elevation`: changes below it show nothing.
  static double drawnElevation(double elevation);
  // How far beyond its shape a shadow of `elevation` reaches.
  static double extent(double elevation);

 private:
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace brindel
