#include "masks.hpp"

#include <cairo.h>

#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "checks.hpp"
#include "kernels.hpp"
#include "path.hpp"
#include "pixels.hpp"
#include "recently_used_cache.hpp"

namespace brindel {

namespace {

detail::CoverageImage coverageOf(cairo_surface_t* a8) {
  return {cairo_image_surface_get_data(a8), cairo_image_surface_get_width(a8),
          cairo_image_surface_get_height(a8), cairo_image_surface_get_stride(a8)};
}

std::uint8_t* rowOf(detail::CoverageImage image, int y) {
  return image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
}

// One pass of a running-sum box blur of `radius` over `lines` lines of `length` pixels, pixel
// `i` of line `l` at `l * lineStep + i * step`.
void blurLines(std::uint8_t* pixels, int lines, int length, std::ptrdiff_t lineStep,
               std::ptrdiff_t step, int radius) {
  std::vector<std::uint8_t> line(static_cast<std::size_t>(length));
  const int window = 2 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    std::uint8_t* base = pixels + l * lineStep;
    for (int i = 0; i < length; ++i) line[i] = base[i * step];
    auto at = [&](int i) { return (i < 0 || i >= length) ? 0 : line[i]; };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < length; ++i) {
      base[i * step] = static_cast<std::uint8_t>(sum / window);
      sum += at(i + radius + 1) - at(i - radius);
    }
  }
}

// The widest box ByWidth divides by exactly.
constexpr int widestExactBox = 4000;

// Division by a box's width as a multiplication, exact while sum * width < 2^32: a sum is at most
// 255 * width, so for boxes up to 4,000 pixels wide. Dividing is by far the dearest step of a
// blur, and integer division does not vectorise.
class ByWidth {
 public:
  explicit ByWidth(int width) : factor_((std::uint64_t{1} << 32) / width + 1) {
    detail::require(width > 0 && width <= widestExactBox,
                    "a box blur wider than 4,000 pixels would divide inexactly by multiplying; "
                    "blur with the plain kernel, or in smaller steps");
  }
  std::uint8_t operator()(std::uint32_t sum) const {
    return static_cast<std::uint8_t>((sum * factor_) >> 32);
  }

 private:
  std::uint64_t factor_;
};

// One pass of a running-sum box blur of `radius` along the rows of `in`, into `out`.
void blurRows(const std::uint8_t* in, std::uint8_t* out, int w, int h, int stride, int radius,
              const ByWidth& divide) {
  // A row between `radius` zeros on either side.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(w + 2 * radius), 0);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* from = in + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* to = out + static_cast<std::ptrdiff_t>(y) * stride;
    std::copy(from, from + w, line.begin() + radius);
    std::uint32_t sum = 0;
    for (int i = 0; i < 2 * radius; ++i) sum += line[i];
    for (int x = 0; x < w; ++x) {
      sum += line[x + 2 * radius];
      to[x] = divide(sum);
      sum -= line[x];
    }
  }
}

// The same along the columns, all of them a row at a time, which keeps to the rows in memory.
void blurColumns(const std::uint8_t* in, std::uint8_t* out, int w, int h, int stride, int radius,
                 const ByWidth& divide) {
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(w), 0);
  auto add = [&](int y, int sign) {
    const std::uint8_t* row = in + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) sums[x] += static_cast<std::uint32_t>(sign * row[x]);
  };
  for (int y = 0; y < std::min(radius, h); ++y) add(y, 1);
  for (int y = 0; y < h; ++y) {
    if (y + radius < h) add(y + radius, 1);
    std::uint8_t* to = out + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) to[x] = divide(sums[x]);
    if (y - radius >= 0) add(y - radius, -1);
  }
}

}  // namespace

void detail::plain::boxBlur(CoverageImage image, int radius) {
  for (int pass = 0; pass < 3; ++pass) {
    blurLines(image.pixels, image.height, image.width, image.stride, 1, radius);
    blurLines(image.pixels, image.width, image.height, 1, image.stride, radius);
  }
}

void detail::fast::boxBlur(CoverageImage image, int radius) {
  const ByWidth divide(2 * radius + 1);
  std::vector<std::uint8_t> between(static_cast<std::size_t>(image.stride) *
                                    static_cast<std::size_t>(image.height));
  for (int pass = 0; pass < 3; ++pass) {
    blurRows(image.pixels, between.data(), image.width, image.height, image.stride, radius, divide);
    blurColumns(between.data(), image.pixels, image.width, image.height, image.stride, radius,
                divide);
  }
}

namespace {

// A shadow layer laid over the coverage below, `round` taking each pixel's new coverage (0 to
// 255, never negative) to the nearest whole step, halves up.
template <typename Round>
void addLayer(detail::CoverageImage image, const float* across, const float* down, float opacity,
              Round round) {
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = rowOf(image, y);
    for (int x = 0; x < image.width; ++x) {
      const float layer = across[x] * down[y] * opacity;
      const float below = row[x] / 255.0f;
      row[x] = static_cast<std::uint8_t>(round((below + layer * (1 - below)) * 255));
    }
  }
}

}  // namespace

void detail::plain::addShadowLayer(CoverageImage image, const float* across, const float* down,
                                   float opacity) {
  addLayer(image, across, down, opacity, [](float value) { return std::lround(value); });
}

// Without lround's call the loop vectorises: a float below 256 and a half add up exactly as
// doubles, so truncating the sum rounds as lround does.
void detail::fast::addShadowLayer(CoverageImage image, const float* across, const float* down,
                                  float opacity) {
  addLayer(image, across, down, opacity, [](float value) { return double{value} + 0.5; });
}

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
  if (elevation <= elevationTable.front().elevation) return elevationTable.front();
  for (std::size_t i = 1; i < elevationTable.size(); ++i) {
    const ElevationShadows& low = elevationTable[i - 1];
    const ElevationShadows& high = elevationTable[i];
    if (elevation > high.elevation) continue;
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
  return elevationTable.back();
}

// One axis of a blurred rectangle: the covered span [from, to) of `length` pixels, blurred.
std::vector<float> blurredSpan(int length, double from, double to, double sigma) {
  std::vector<float> profile(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    profile[i] =
        static_cast<float>(std::clamp(std::min(i + 1.0, to) - std::max(double(i), from), 0.0, 1.0));
  }
  const int radius = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  if (radius <= 0) return profile;
  std::vector<float> next(profile.size());
  const float window = 2.0f * radius + 1;
  for (int pass = 0; pass < 3; ++pass) {
    float sum = 0;
    auto at = [&](int i) { return (i < 0 || i >= length) ? 0.0f : profile[i]; };
    for (int i = -radius; i <= radius; ++i) sum += at(i);
    for (int i = 0; i < length; ++i) {
      next[i] = sum / window;
      sum += at(i + radius + 1) - at(i - radius);
    }
    profile.swap(next);
  }
  return profile;
}

// A rectangle's shadow is the product of two blurred spans, which costs far less than blurring
// the whole mask (the top app bar's is as wide as the window).
void rectangleShadow(cairo_surface_t* a8, Rect area, double sigma, double opacity, double scale) {
  cairo_surface_flush(a8);
  const detail::CoverageImage image = coverageOf(a8);
  const auto across = blurredSpan(image.width, area.left * scale, area.right() * scale, sigma);
  const auto down = blurredSpan(image.height, area.top * scale, area.bottom() * scale, sigma);
  detail::fast::addShadowLayer(image, across.data(), down.data(), static_cast<float>(opacity));
  cairo_surface_mark_dirty(a8);
}

// Three box blurs approximate a Gaussian of the given standard deviation.
void gaussianBlur(cairo_surface_t* a8, double sigma) {
  // Three boxes of width w have variance 3 (w^2 - 1) / 12; solve for w.
  const int radius = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  if (radius <= 0) return;
  cairo_surface_flush(a8);
  detail::fast::boxBlur(coverageOf(a8), radius);
  cairo_surface_mark_dirty(a8);
}

}  // namespace

namespace {

// An outline as it is kept (its points copied) and as it is asked for (the caller's points), in
// one order, so that finding one allocates nothing and another outline at the same address is
// never mistaken for it.
struct KeptOutline {
  std::vector<std::vector<Offset>> polygons;
  double unitSize;
  int width;
  int height;
};
struct AskedOutline {
  std::span<const Polygon> polygons;
  double unitSize;
  int width;
  int height;
};

std::span<const Offset> pointsOf(const std::vector<Offset>& points) { return points; }
std::span<const Offset> pointsOf(const Polygon& polygon) { return polygon.points; }

template <typename A, typename B>
bool outlineBefore(const A& a, const B& b) {
  const auto sizeOfA = std::tie(a.unitSize, a.width, a.height);
  const auto sizeOfB = std::tie(b.unitSize, b.width, b.height);
  if (sizeOfA != sizeOfB) return sizeOfA < sizeOfB;
  auto pointBefore = [](Offset p, Offset q) { return std::tie(p.x, p.y) < std::tie(q.x, q.y); };
  auto polygonBefore = [&](const auto& p, const auto& q) {
    const std::span<const Offset> ps = pointsOf(p);
    const std::span<const Offset> qs = pointsOf(q);
    return std::lexicographical_compare(ps.begin(), ps.end(), qs.begin(), qs.end(), pointBefore);
  };
  return std::lexicographical_compare(a.polygons.begin(), a.polygons.end(), b.polygons.begin(),
                                      b.polygons.end(), polygonBefore);
}
bool operator<(const KeptOutline& a, const KeptOutline& b) { return outlineBefore(a, b); }
bool operator<(const KeptOutline& a, const AskedOutline& b) { return outlineBefore(a, b); }
bool operator<(const AskedOutline& a, const KeptOutline& b) { return outlineBefore(a, b); }

}  // namespace

struct detail::MaskCache::Entries {
  using ShadowKey = std::tuple<double, double, Shape::Kind, double, double, double>;
  RecentlyUsedCache<ShadowKey, const Mask> shadows{shadowBudget};
  RecentlyUsedCache<KeptOutline, const Mask> outlines{outlineBudget};
  using RoundKey = std::tuple<double, double, double>;
  RecentlyUsedCache<RoundKey, const Mask> rounds{roundBudget};
};

detail::MaskCache::Mask::Mask(cairo_surface_t* surface, double margin)
    : surface_(surface), margin_(margin) {}

detail::MaskCache::Mask::~Mask() { cairo_surface_destroy(surface_); }

std::size_t detail::MaskCache::Mask::bytes() const {
  return static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) *
         static_cast<std::size_t>(cairo_image_surface_get_height(surface_));
}

namespace {

detail::MaskCache::HeldMask held(cairo_surface_t* surface, double margin = 0) {
  return std::make_shared<const detail::MaskCache::Mask>(surface, margin);
}

}  // namespace

detail::MaskCache::HeldMask detail::MaskCache::circle(double radius, Offset centre) {
  require(radius > 0 && radius < circleRadiusLimit,
          "a circle cached as a mask must have a radius above 0 and under 1,024 pixels; draw "
          "larger ones from each pixel's distance to the edge (fillCircles)");
  const Entries::RoundKey key{radius, centre.x, centre.y};
  if (HeldMask found = entries_->rounds.find(key)) return found;
  const detail::PixelCircle shape{centre.x, centre.y, radius};
  const PixelRect reach = detail::reachOf(shape);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, reach.right, reach.bottom);
  cairo_surface_flush(mask);
  detail::fast::coverCircles(cairo_image_surface_get_data(mask),
                             cairo_image_surface_get_stride(mask),
                             {0, 0, reach.right, reach.bottom}, {&shape, 1}, 1, std::nullopt);
  cairo_surface_mark_dirty(mask);
  HeldMask made = held(mask);
  return entries_->rounds.insert(key, made, made->bytes());
}

detail::MaskCache::HeldMask detail::MaskCache::polygons(std::span<const Polygon> polygons,
                                                        double unitSize, int width, int height) {
  if (HeldMask found = entries_->outlines.find(AskedOutline{polygons, unitSize, width, height})) {
    return found;
  }
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(mask);
  detail::tracePolygons(cr, {0, 0, double(width), double(height)}, unitSize, polygons);
  cairo_fill(cr);
  cairo_destroy(cr);
  KeptOutline key{{}, unitSize, width, height};
  std::size_t pointBytes = 0;
  for (const Polygon& polygon : polygons) {
    key.polygons.emplace_back(polygon.points.begin(), polygon.points.end());
    pointBytes += polygon.points.size_bytes();
  }
  HeldMask made = held(mask);
  return entries_->outlines.insert(std::move(key), made, made->bytes() + pointBytes);
}

detail::MaskCache::MaskCache() : entries_(std::make_unique<Entries>()) {}
detail::MaskCache::~MaskCache() = default;

std::size_t detail::MaskCache::bytes() const {
  return entries_->shadows.bytes() + entries_->outlines.bytes() + entries_->rounds.bytes();
}

detail::MaskCache::HeldMask detail::MaskCache::shadow(Size size, Shape shape, double elevation,
                                                      double devicePixelRatio) {
  elevation = drawnShadowElevation(elevation);
  const Entries::ShadowKey key{size.width,         size.height, shape.kind,
                               shape.cornerRadius, elevation,   devicePixelRatio};
  if (HeldMask found = entries_->shadows.find(key)) return found;

  const ElevationShadows shadows = shadowsFor(elevation);
  const double margin = shadowExtent(elevation);
  const int pw = static_cast<int>(std::ceil((size.width + 2 * margin) * devicePixelRatio));
  const int ph = static_cast<int>(std::ceil((size.height + 2 * margin) * devicePixelRatio));
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
  cairo_t* target = cairo_create(mask);
  for (const ShadowLayer& layer : shadows.layers) {
    const Rect spreadArea{margin - layer.spread, margin - layer.spread + layer.offsetY,
                          size.width + 2 * layer.spread, size.height + 2 * layer.spread};
    if (shape.kind == Shape::Kind::rectangle) {
      rectangleShadow(mask, spreadArea, layer.blur / 2 * devicePixelRatio, layer.opacity,
                      devicePixelRatio);
      continue;
    }
    cairo_surface_t* single = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
    cairo_t* cr = cairo_create(single);
    cairo_scale(cr, devicePixelRatio, devicePixelRatio);
    Shape spreadShape = shape;
    spreadShape.cornerRadius = std::max(0.0, shape.cornerRadius + layer.spread);
    detail::tracePath(cr, spreadArea, spreadShape);
    cairo_fill(cr);
    cairo_destroy(cr);
    gaussianBlur(single, layer.blur / 2 * devicePixelRatio);
    cairo_set_source_rgba(target, 0, 0, 0, layer.opacity);
    cairo_mask_surface(target, single, 0, 0);
    cairo_surface_destroy(single);
  }
  cairo_destroy(target);
  cairo_surface_set_device_scale(mask, devicePixelRatio, devicePixelRatio);
  HeldMask made = held(mask, margin);
  return entries_->shadows.insert(key, made, made->bytes());
}

// Shadows of neighbouring whole elevations are hard to tell apart while they move; whole steps
// bound the masks an animated elevation makes, and the frames that repaint it.
double drawnShadowElevation(double elevation) { return std::round(elevation); }

double shadowExtent(double elevation) {
  if (elevation <= 0) return 0;
  double margin = 0;
  for (const ShadowLayer& layer : shadowsFor(drawnShadowElevation(elevation)).layers) {
    margin = std::max(margin, layer.blur * 1.5 + std::abs(layer.spread) + layer.offsetY);
  }
  return std::ceil(margin);
}

void detail::MaskCache::paint(cairo_t* cr, const Mask& mask, Rect area) {
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_mask_surface(cr, mask.surface(), area.left - mask.margin(), area.top - mask.margin());
}

}  // namespace brindel
