/*
 * Builds and caches soft-shadow alpha masks for a shape of a given size, elevation and device
 * pixel ratio. On a cache miss, lookup draws each of the three shadow layers: it grows or shrinks
 * the shape by the layer's spread, shifts it down by the layer's offset into its own A8 surface,
 * and blurs it. Each blurred layer is laid at its opacity onto one combined mask. paint lays
 * opaque black through that mask, shifted back by the mask's margin. The cache's map owns every
 * mask surface and destroys them with itself.
 */
#include <cairo.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "path.hpp"

namespace brindel {

namespace {

// One of the three shadows a Material surface casts (key light umbra and penumbra, ambient),
// in the box-shadow terms the colour system publishes them in.
struct ShadowLayer {
  double offsetY;
  double blur;
  double spread;
  double opacity;
};

struct ElevationShadows {
  double elevation;
  std::array<ShadowLayer, 3> layers;
};

constexpr std::array elevationTable{
    ElevationShadows{1, {{{2, 1, -1, 0.2}, {1, 1, 0, 0.14}, {1, 3, 0, 0.12}}}},
    ElevationShadows{2, {{{3, 1, -2, 0.2}, {2, 2, 0, 0.14}, {1, 5, 0, 0.12}}}},
    ElevationShadows{3, {{{3, 3, -2, 0.2}, {3, 4, 0, 0.14}, {1, 8, 0, 0.12}}}},
    ElevationShadows{4, {{{2, 4, -1, 0.2}, {4, 5, 0, 0.14}, {1, 10, 0, 0.12}}}},
    ElevationShadows{6, {{{3, 5, -1, 0.2}, {6, 10, 0, 0.14}, {1, 18, 0, 0.12}}}},
    ElevationShadows{8, {{{5, 5, -3, 0.2}, {8, 10, 1, 0.14}, {3, 14, 2, 0.12}}}},
    ElevationShadows{12, {{{7, 8, -4, 0.2}, {12, 17, 2, 0.14}, {5, 22, 4, 0.12}}}},
};

// Elevations between tabulated ones blend their neighbours, so an animated elevation moves its
// shadow smoothly.
ElevationShadows shadowsFor(double elevation) {
  // Elevations at or below the lowest row, zero and negatives included, take that row unblended.
  if (elevation <= elevationTable.front().elevation) return elevationTable.front();
  for (std::size_t i = 1; i < elevationTable.size(); ++i) {
    const ElevationShadows& low = elevationTable[i - 1];
    const ElevationShadows& high = elevationTable[i];
    if (elevation > high.elevation) continue;
    // For example, elevation 5 lies between rows 4 and 6, so t is 0.5 and the umbra's offset mixes
    // 2 and 3 into 2.5.
    const double t = (elevation - low.elevation) / (high.elevation - low.elevation);
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    ElevationShadows blended{elevation, {}};
    for (std::size_t l = 0; l < blended.layers.size(); ++l) {
      const ShadowLayer& a = low.layers[l];
      const ShadowLayer& b = high.layers[l];
      blended.layers[l] = {mix(a.offsetY, b.offsetY), mix(a.blur, b.blur), mix(a.spread, b.spread),
                           mix(a.opacity, b.opacity)};
    }
    return blended;
  }
  // Elevations above the highest row reuse that row as it is.
  return elevationTable.back();
}

// Shadows a quarter of a unit apart look the same; this bounds the masks an animation makes.
double quantised(double elevation) { return std::round(elevation * 4) / 4; }

// One pass of a running-sum box blur of `radius` along rows (step 1) or columns (step stride).
void boxBlur(std::vector<std::uint8_t>& pixels, int lines, int length, int lineStep, int step,
             int radius) {
  // The line is copied out first, because writing results into `base` would otherwise feed blurred
  // values into later sums.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(length));
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    std::uint8_t* base = pixels.data() + static_cast<std::ptrdiff_t>(l) * lineStep;
    for (int i = 0; i < length; ++i) line[i] = base[static_cast<std::ptrdiff_t>(i) * step];
    // Pixels beyond the line count as zero while the divisor stays `window`, so the ends fade
    // toward transparent.
    auto at = [&](int i) { return (i < 0 || i >= length) ? 0 : line[i]; };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < length; ++i) {
      base[static_cast<std::ptrdiff_t>(i) * step] = static_cast<std::uint8_t>(sum / window);
      // Slides the window by adding the pixel that enters it and dropping the one that leaves.
      sum += at(i + radius + 1) - at(i - radius);
    }
  }
}

// Three box blurs approximate a Gaussian of the given standard deviation.
void gaussianBlur(cairo_surface_t* a8, double sigma) {
  // Three boxes of width w have variance 3 (w^2 - 1) / 12; solve for w.
  const int radius = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  // The radius rounds to zero for sigma below about 0.87, and the surface is then left unblurred;
  // a sigma of 2 gives radius 2.
  if (radius <= 0) return;
  cairo_surface_flush(a8);
  const int w = cairo_image_surface_get_width(a8);
  const int h = cairo_image_surface_get_height(a8);
  const int stride = cairo_image_surface_get_stride(a8);
  std::uint8_t* data = cairo_image_surface_get_data(a8);
  // The copy takes `stride * h` bytes, row padding included, so the row and column steps index it
  // exactly like the surface.
  std::vector<std::uint8_t> pixels(data, data + static_cast<std::ptrdiff_t>(stride) * h);
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(pixels, h, w, stride, 1, radius);
    boxBlur(pixels, w, h, 1, stride, radius);
  }
  std::copy(pixels.begin(), pixels.end(), data);
  // Tells cairo its pixels changed outside its own drawing.
  cairo_surface_mark_dirty(a8);
}

}  // namespace

struct ShadowCache::Mask {
  cairo_surface_t* surface = nullptr;
  double margin = 0;  // logical px the mask extends beyond the shape on every side
};

struct ShadowCache::Entries {
  using Key = std::tuple<double, double, Shape::Kind, double, double, double>;
  std::map<Key, Mask> masks;
  ~Entries() {
    for (auto& [key, mask] : masks) cairo_surface_destroy(mask.surface);
  }
};

ShadowCache::ShadowCache() : entries_(std::make_unique<Entries>()) {}
ShadowCache::~ShadowCache() = default;

const ShadowCache::Mask& ShadowCache::lookup(Size size, Shape shape, double elevation,
                                             double devicePixelRatio) {
  // Quantising before building the key lets nearby animated elevations share one mask.
  elevation = quantised(elevation);
  const Entries::Key key{size.width,         size.height, shape.kind,
                         shape.cornerRadius, elevation,   devicePixelRatio};
  if (auto found = entries_->masks.find(key); found != entries_->masks.end()) return found->second;

  const ElevationShadows shadows = shadowsFor(elevation);
  // For elevation 1, the layers need 4.5, 2.5 and 5.5 logical pixels, so the margin is 6.
  const double margin = extent(elevation);
  // Rounded up to whole device pixels; for example, width 100, margin 6 and ratio 1.5 give 168.
  const int pw = static_cast<int>(std::ceil((size.width + 2 * margin) * devicePixelRatio));
  const int ph = static_cast<int>(std::ceil((size.height + 2 * margin) * devicePixelRatio));
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
  cairo_t* target = cairo_create(mask);
  for (const ShadowLayer& layer : shadows.layers) {
    cairo_surface_t* single = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
    cairo_t* cr = cairo_create(single);
    cairo_scale(cr, devicePixelRatio, devicePixelRatio);
    // The shape sits `margin` in from the mask's edge, grown by `spread` on every side and moved
    // down by `offsetY`.
    const Rect spreadArea{margin - layer.spread, margin - layer.spread + layer.offsetY,
                          size.width + 2 * layer.spread, size.height + 2 * layer.spread};
    Shape spreadShape = shape;
    // A negative spread can shrink the corner radius, so it is clamped at zero.
    spreadShape.cornerRadius = std::max(0.0, shape.cornerRadius + layer.spread);
    detail::tracePath(cr, spreadArea, spreadShape);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Half the layer's blur is used as the Gaussian's sigma, converted to device pixels.
    gaussianBlur(single, layer.blur / 2 * devicePixelRatio);
    cairo_set_source_rgba(target, 0, 0, 0, layer.opacity);
    // Each layer adds its opacity onto the combined mask through its blurred coverage.
    cairo_mask_surface(target, single, 0, 0);
    cairo_surface_destroy(single);
  }
  cairo_destroy(target);
  // The device scale lets the mask be painted in logical units, matching its margin.
  cairo_surface_set_device_scale(mask, devicePixelRatio, devicePixelRatio);
  // References into a std::map stay valid when later keys are inserted.
  return entries_->masks.emplace(key, Mask{mask, margin}).first->second;
}

double ShadowCache::extent(double elevation) {
  if (elevation <= 0) return 0;
  double margin = 0;
  for (const ShadowLayer& layer : shadowsFor(quantised(elevation)).layers) {
    margin = std::max(margin, layer.blur * 1.5 + std::abs(layer.spread) + layer.offsetY);
  }
  return std::ceil(margin);
}

void ShadowCache::paint(cairo_t* cr, const Mask& mask, Rect area) {
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  // Shifted back by the margin, so the shape inside the mask lines up with `area`.
  cairo_mask_surface(cr, mask.surface, area.left - mask.margin, area.top - mask.margin);
}

}  // namespace brindel
