#pragma once

#include <brindel/color.hpp>
#include <brindel/geometry.hpp>
#include <brindel/image.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace brindel {

// A font at one size and device pixel ratio as it is drawn; the text engine makes and owns them.
class GlyphFont;

namespace detail {
class MaskCache;
struct PixelCircle;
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

// One glyph of a GlyphFont, its origin on the baseline at `at`.
struct Glyph {
  unsigned index;
  Offset at;
};

// What drawing makes once and keeps for later frames, the most recently used up to a budget of
// bytes: blurred shadows, icons and round surfaces as coverage masks. One lives as long as the
// frames that share it.
class DrawingCache {
 public:
  DrawingCache();
  DrawingCache(const DrawingCache&) = delete;
  DrawingCache& operator=(const DrawingCache&) = delete;
  ~DrawingCache();

 private:
  friend class Canvas;
  std::unique_ptr<detail::MaskCache> masks_;
};

// The elevation whose shadow is drawn for `elevation`: changes below it show nothing.
double drawnShadowElevation(double elevation);
// How far beyond its shape a shadow of `elevation` reaches, in logical px.
double shadowExtent(double elevation);

// Draws in logical pixels into an Image whose pixels are logical size x device pixel ratio.
// Each drawing is an intent; how it is carried out (pixels written directly, or cairo) is the
// canvas's own choice, made in one place (canvas.cpp), and the same drawing gives the same pixels
// either way but for anti-aliasing.
class Canvas {
 public:
  Canvas(Image& target, double devicePixelRatio, DrawingCache& cache);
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
  // One line of text: glyphs whose inked pixels overlap are added up before they are coloured,
  // as one run of text is.
  void fillGlyphs(GlyphFont& font, std::span<const Glyph> glyphs, Color color);
  // Material elevation: a soft shadow under `area`, drawn before the surface itself.
  void shadow(Rect area, Shape shape, double elevation);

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
  // Whether the clip and the layer let pixels be written straight into the image.
  bool drawsPixelsDirectly() const;
  // Whether the pixels lie wholly inside the clip's shape, so that its bounds clip them alone.
  bool insideShapeClip(PixelRect area) const;
  // The pixels of a logical rectangle when its edges fall on whole pixels.
  std::optional<PixelRect> wholePixels(Rect area) const;
  void fillPixelCircles(std::span<const Circle> circles, Color color) const;
  // A rectangle over all of a circular clip draws just that circle (a round surface's overlay).
  bool coversClipCircle(Rect area) const;
  detail::PixelCircle toPixels(Offset centre, double radius, double opacity = 1) const;
  // The clip's bounding box in whole pixels.
  PixelRect clipPixels() const;

  // Each drawing intent's pixel path; false when the drawing is cairo's to do.
  bool fillPixels(Color color);
  bool fillPixels(Rect area, Shape shape, Color color);
  bool fillPolygonPixels(Rect box, double unitSize, std::span<const Polygon> polygons, Color color);
  bool fillGlyphPixels(GlyphFont& font, std::span<const Glyph> glyphs, Color color);
  bool shadowPixels(Rect area, Shape shape, double elevation);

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

  // The image as pixman and cairo see it, and the masks kept between frames.
  struct Targets;
  std::unique_ptr<Targets> targets_;
  double devicePixelRatio_;
  std::vector<State> states_;
  mutable std::optional<Offset> matrixOrigin_;  // the origin cairo's matrix holds, when known
};

}  // namespace brindel
