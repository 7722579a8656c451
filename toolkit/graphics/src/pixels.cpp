#include "pixels.hpp"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "checks.hpp"
#include "kernels.hpp"

namespace brindel::detail {

namespace {

// Columns [from, to) of one row.
struct Span {
  int from;
  int to;
};

// The first column whose centre lies at or right of `x`, and the first right of it, as whole
// pixels within `limit`; std::floor and std::ceil are calls where they are not instructions,
// and these run for every row of every circle. `x` is brought near `limit` first, so that it
// converts to an int.
double nearLimit(double x, Span limit) {
  return std::min(std::max(x - 0.5, limit.from - 1.0), limit.to + 1.0);
}
int firstCentreFrom(double x, Span limit) {
  const double near = nearLimit(x, limit);
  const int truncated = static_cast<int>(near);
  return std::clamp(truncated + (truncated < near ? 1 : 0), limit.from, limit.to);
}
int firstCentreAfter(double x, Span limit) {
  const double near = nearLimit(x, limit);
  const int truncated = static_cast<int>(near);
  return std::clamp(truncated - (truncated > near ? 1 : 0) + 1, limit.from, limit.to);
}

// A circle as its coverage of pixels is worked out: in single precision, which coverage needs no
// more than, and whose square root is the quicker one.
struct CoverageCircle {
  explicit CoverageCircle(const PixelCircle& c)
      : x(c.x),
        y(c.y),
        radius(static_cast<float>(c.radius)),
        cap(std::min(1.0f, std::numbers::pi_v<float> * radius * radius)) {}

  // Of row `row`, how far its pixels' centres lie below the circle's.
  float down(int row) const { return static_cast<float>(row + 0.5 - y); }
  // Of the pixel in column `column` of a row `dy` below the centre, the part the circle covers.
  float coverage(int column, float dy) const {
    const auto dx = static_cast<float>(column + 0.5 - x);
    return std::clamp(radius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, cap);
  }

  double x;
  double y;
  float radius;
  // At most 1, and less for a circle smaller than a pixel, which covers no more than its area.
  float cap;
};

// Where a circle touches row `y` at all (`outer`), and the part of that it covers whole
// (`inner`, which is empty at outer.to when it covers no pixel whole).
struct RowSpans {
  Span outer;
  Span inner;
};

// Both spans are found a pixel generously: the pixels within a pixel of the edge, on either
// side, have their coverage worked out as every edge pixel's is. The spans come from double
// precision and coverage from single, and so a pixel left out must be one whose coverage is
// nothing and a pixel taken as covered whole one whose coverage is whole, as the plain kernel
// finds pixel by pixel. The rounding this allows for is far below a pixel for any circle a frame
// holds (radii under a million pixels).
std::optional<RowSpans> rowSpans(const PixelCircle& c, int y, Span limit) {
  const double dy = y + 0.5 - c.y;
  const double reach = c.radius + 1.5;
  if (dy * dy >= reach * reach) return std::nullopt;
  const double halfOuter = std::sqrt(static_cast<float>(reach * reach - dy * dy));
  const Span outer{firstCentreFrom(c.x - halfOuter, limit),
                   firstCentreAfter(c.x + halfOuter, limit)};
  if (outer.from >= outer.to) return std::nullopt;
  const double whole = c.radius - 1.5;
  if (whole <= 0 || dy * dy >= whole * whole) return RowSpans{outer, {outer.to, outer.to}};
  const double halfInner = std::sqrt(static_cast<float>(whole * whole - dy * dy));
  Span inner{firstCentreFrom(c.x - halfInner, outer), firstCentreAfter(c.x + halfInner, outer)};
  if (inner.from >= inner.to) inner = {outer.to, outer.to};
  return RowSpans{outer, inner};
}

// Rows [from, to) within `limit` that the circle may touch; rowSpans decides each of them.
Span rowsReached(const PixelCircle& c, Span limit) {
  const PixelRect reach = reachOf(c);
  return {std::clamp(reach.top, limit.from, limit.to),
          std::clamp(reach.bottom, limit.from, limit.to)};
}

// Calls `f(x, coverage)` for every pixel of row `y` the circle touches.
template <typename F>
void forEachCovered(const PixelCircle& c, int y, Span limit, F&& f) {
  const std::optional<RowSpans> spans = rowSpans(c, y, limit);
  if (!spans) return;
  const CoverageCircle circle(c);
  const float dy = circle.down(y);
  auto edge = [&](int from, int to) {
    for (int x = from; x < to; ++x) f(x, circle.coverage(x, dy));
  };
  edge(spans->outer.from, spans->inner.from);
  // Here pixels lie more than a pixel inside the edge of a circle larger than a pixel: covered
  // whole, as their coverage would say.
  for (int x = spans->inner.from; x < spans->inner.to; ++x) f(x, 1.0f);
  edge(spans->inner.to, spans->outer.to);
}

// The mask's rows must each hold a row of `bounds`.
void requireRowsFit(int stride, PixelRect bounds) {
  require(stride >= bounds.right - bounds.left,
          "a coverage mask's rows are shorter than the bounds it covers; give the mask a stride "
          "of at least the bounds' width");
}

pixman_image_t* wrap(cairo_surface_t* image, pixman_format_code_t format) {
  return pixman_image_create_bits(
      format, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
      reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image)),
      cairo_image_surface_get_stride(image));
}

// A cached mask as pixman sees it, wrapped once and kept with the mask: frames composite the
// same glyphs, icons and shadows again and again.
const cairo_user_data_key_t pixmanImageKey{};

pixman_image_t* coverageOf(cairo_surface_t* mask) {
  auto* image = static_cast<pixman_image_t*>(cairo_surface_get_user_data(mask, &pixmanImageKey));
  if (image != nullptr) return image;
  image = wrap(mask, PIXMAN_a8);
  cairo_surface_set_user_data(mask, &pixmanImageKey, image, [](void* data) {
    pixman_image_unref(static_cast<pixman_image_t*>(data));
  });
  return image;
}

// `color` over the pixels of `target` in `area` (already inside it), through `coverage` when
// given (its pixel at `from` lands on the area's top left).
void compositeSolid(PixelTarget& target, PixelRect area, Color color, pixman_image_t* coverage,
                    PixelPoint from) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  pixman_image_t* pixels = target.beginWriting();
  if (coverage == nullptr && color.alpha() == 1) {
    // Opaque and whole: the pixels are simply replaced.
    if (pixman_fill(pixman_image_get_data(pixels), pixman_image_get_stride(pixels) / 4, 32,
                    area.left, area.top, width, height, color.argb)) {
      return;
    }
  }
  auto channel = [&](int shift) {
    // Premultiplied, as pixman composites.
    const double value = ((color.argb >> shift) & 0xFF) * color.alpha();
    return static_cast<std::uint16_t>(std::lround(value * 0x101));
  };
  const pixman_color_t solid{channel(16), channel(8), channel(0),
                             static_cast<std::uint16_t>(std::lround(color.alpha() * 0xFFFF))};
  pixman_image_t* source = pixman_image_create_solid_fill(&solid);
  pixman_image_composite32(PIXMAN_OP_OVER, source, coverage, pixels, 0, 0, from.x, from.y,
                           area.left, area.top, width, height);
  pixman_image_unref(source);
}

}  // namespace

PixelTarget::PixelTarget(Image& image)
    : image_(pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width(), image.height(),
                                      reinterpret_cast<std::uint32_t*>(image.data()),
                                      image.stride())),
      width_(image.width()),
      height_(image.height()) {}

PixelTarget::~PixelTarget() {
  beforeCairoDraws();
  pixman_image_unref(image_);
}

void PixelTarget::beforeCairoDraws() {
  if (written_ && surface_ != nullptr) cairo_surface_mark_dirty(surface_);
  written_ = false;
  cairoMayHaveDrawn_ = true;
}

pixman_image_t* PixelTarget::beginWriting() {
  if (cairoMayHaveDrawn_ && surface_ != nullptr) cairo_surface_flush(surface_);
  cairoMayHaveDrawn_ = false;
  written_ = true;
  return image_;
}

void fillRectangle(PixelTarget& target, PixelRect area, Color color) {
  area = area.intersect(target.bounds());
  if (area.isEmpty() || color.alpha() == 0) return;
  compositeSolid(target, area, color, nullptr, {0, 0});
}

void compositeMask(PixelTarget& target, cairo_surface_t* mask, PixelPoint at, PixelRect clip,
                   Color color) {
  const PixelRect area = boundsOf({mask, at}).intersect(clip).intersect(target.bounds());
  if (area.isEmpty()) return;
  cairo_surface_flush(mask);
  compositeSolid(target, area, color, coverageOf(mask), {area.left - at.x, area.top - at.y});
}

namespace {

bool anyOverlap(std::span<const PlacedCoverage> masks) {
  for (std::size_t i = 0; i < masks.size(); ++i) {
    for (std::size_t j = i + 1; j < masks.size(); ++j) {
      if (boundsOf(masks[i]).overlaps(boundsOf(masks[j]))) return true;
    }
  }
  return false;
}

}  // namespace

PixelRect boundsOf(const PlacedCoverage& placed) {
  return {placed.at.x, placed.at.y, placed.at.x + cairo_image_surface_get_width(placed.mask),
          placed.at.y + cairo_image_surface_get_height(placed.mask)};
}

void compositeMasks(PixelTarget& target, std::span<const PlacedCoverage> masks, PixelRect clip,
                    Color color) {
  if (!anyOverlap(masks)) {
    for (const PlacedCoverage& m : masks) compositeMask(target, m.mask, m.at, clip, color);
    return;
  }
  PixelRect all = boundsOf(masks.front());
  for (const PlacedCoverage& m : masks) all = all.unite(boundsOf(m));
  const PixelRect area = all.intersect(clip).intersect(target.bounds());
  if (area.isEmpty()) return;
  cairo_surface_t* sum =
      cairo_image_surface_create(CAIRO_FORMAT_A8, area.right - area.left, area.bottom - area.top);
  pixman_image_t* summed = wrap(sum, PIXMAN_a8);
  for (const PlacedCoverage& m : masks) {
    cairo_surface_flush(m.mask);
    pixman_image_composite32(PIXMAN_OP_ADD, coverageOf(m.mask), nullptr, summed, 0, 0, 0, 0,
                             m.at.x - area.left, m.at.y - area.top,
                             cairo_image_surface_get_width(m.mask),
                             cairo_image_surface_get_height(m.mask));
  }
  pixman_image_unref(summed);
  cairo_surface_mark_dirty(sum);
  compositeMask(target, sum, {area.left, area.top}, clip, color);
  cairo_surface_destroy(sum);
}

namespace {

// How much of what lies below shows through each pixel of the rows `band` (a row of `columns`
// each), under the circles: circle after circle, so that every pixel meets them in their order,
// each over the rows it reaches only.
void dimBand(float* through, Span band, Span columns, std::span<const PixelCircle> circles,
             double alpha) {
  const int width = columns.to - columns.from;
  for (const PixelCircle& c : circles) {
    const auto opacity = static_cast<float>(alpha * c.opacity);
    const Span rows = rowsReached(c, band);
    for (int y = rows.from; y < rows.to; ++y) {
      float* row = through + static_cast<std::ptrdiff_t>(y - band.from) * width;
      forEachCovered(c, y, columns,
                     [&](int x, float covered) { row[x - columns.from] *= 1 - opacity * covered; });
    }
  }
}

// Row `y` of the coverage mask, from what shows through each of its pixels.
void coverRow(std::uint8_t* row, const float* shown, int y, Span columns,
              const std::optional<PixelCircle>& clip) {
  auto cover = [&](int x, float clipped) {
    const int i = x - columns.from;
    row[i] = static_cast<std::uint8_t>((1 - shown[i]) * clipped * 255 + 0.5f);
  };
  if (!clip) {
    for (int x = columns.from; x < columns.to; ++x) cover(x, 1.0f);
    return;
  }
  // Beyond the clip's circle nothing shows.
  std::fill(row, row + (columns.to - columns.from), std::uint8_t{0});
  forEachCovered(*clip, y, columns, cover);
}

}  // namespace

void plain::coverCircles(std::uint8_t* mask, int stride, PixelRect bounds,
                         std::span<const PixelCircle> circles, double alpha,
                         const std::optional<PixelCircle>& clip) {
  requireRowsFit(stride, bounds);
  std::vector<CoverageCircle> covering;
  for (const PixelCircle& c : circles) covering.emplace_back(c);
  std::optional<CoverageCircle> clipping;
  if (clip) clipping.emplace(*clip);
  for (int y = bounds.top; y < bounds.bottom; ++y) {
    std::uint8_t* row = mask + static_cast<std::ptrdiff_t>(y - bounds.top) * stride;
    for (int x = bounds.left; x < bounds.right; ++x) {
      // How much of what lies below shows through, circle after circle in their order.
      float shown = 1;
      for (std::size_t i = 0; i < circles.size(); ++i) {
        const auto opacity = static_cast<float>(alpha * circles[i].opacity);
        shown *= 1 - opacity * covering[i].coverage(x, covering[i].down(y));
      }
      const float clipped = clipping ? clipping->coverage(x, clipping->down(y)) : 1.0f;
      row[x - bounds.left] = static_cast<std::uint8_t>((1 - shown) * clipped * 255 + 0.5f);
    }
  }
}

void fast::coverCircles(std::uint8_t* mask, int stride, PixelRect bounds,
                        std::span<const PixelCircle> circles, double alpha,
                        const std::optional<PixelCircle>& clip) {
  requireRowsFit(stride, bounds);
  const int width = bounds.right - bounds.left;
  const Span columns{bounds.left, bounds.right};
  // Bands of rows bound the memory a large circle needs.
  constexpr int bandRows = 64;
  std::vector<float> through;
  for (int top = bounds.top; top < bounds.bottom; top += bandRows) {
    const Span band{top, std::min(top + bandRows, bounds.bottom)};
    through.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(band.to - band.from),
                   1.0f);
    dimBand(through.data(), band, columns, circles, alpha);
    for (int y = band.from; y < band.to; ++y) {
      coverRow(mask + static_cast<std::ptrdiff_t>(y - bounds.top) * stride,
               through.data() + static_cast<std::ptrdiff_t>(y - top) * width, y, columns, clip);
    }
  }
}

void fillCircles(PixelTarget& target, PixelRect bounds, std::span<const PixelCircle> circles,
                 Color color, const std::optional<PixelCircle>& clip) {
  if (circles.empty()) return;
  bounds = bounds.intersect(target.bounds());
  PixelRect reach = reachOf(circles.front());
  for (const PixelCircle& c : circles.subspan(1)) reach = reach.unite(reachOf(c));
  bounds = bounds.intersect(reach);
  if (clip) bounds = bounds.intersect(reachOf(*clip));
  if (bounds.isEmpty()) return;

  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  const int stride = (width + 3) & ~3;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride) *
                                 static_cast<std::size_t>(height));
  fast::coverCircles(mask.data(), stride, bounds, circles, color.alpha(), clip);
  // The colour's own alpha is in the coverage already.
  pixman_image_t* coverage = pixman_image_create_bits(
      PIXMAN_a8, width, height, reinterpret_cast<std::uint32_t*>(mask.data()), stride);
  compositeSolid(target, bounds, {color.argb | 0xFF000000u}, coverage, {0, 0});
  pixman_image_unref(coverage);
}

}  // namespace brindel::detail
