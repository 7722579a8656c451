#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pixels.hpp"

// The pixel loops that masks and frames are made with. Each one that has been tuned comes twice:
// `plain`, the obvious loop, kept as the reference, and `fast`, which frames use; the two give the
// same bytes (tests/pixels_test.cpp, on random inputs) and the fast one is kept only while it
// pays (bench/pixel_kernels_bench.cpp). One that is plain alone was not worth tuning.
namespace brindel::detail {

// An 8-bit coverage image, `width` x `height`, rows `stride` bytes apart.
struct CoverageImage {
  std::uint8_t* pixels;
  int width;
  int height;
  int stride;
};

namespace plain {

// Three passes of a box blur of `radius` along the rows and then the columns; beyond the image
// everything is zero.
void boxBlur(CoverageImage image, int radius);

// One rectangle shadow layer, the product of a blurred span `across` (a value per column) and
// one `down` (a value per row) at `opacity`, laid over the coverage already in `image`.
void addShadowLayer(CoverageImage image, const float* across, const float* down, float opacity);

// Writes into the 8-bit `mask` (its first pixel is the top left of `bounds`) the coverage of
// `bounds` by the circles, each at `alpha` times its opacity, and only inside `clip` when given.
void coverCircles(std::uint8_t* mask, int stride, PixelRect bounds,
                  std::span<const PixelCircle> circles, double alpha,
                  const std::optional<PixelCircle>& clip);

}  // namespace plain

namespace fast {

// Divides by multiplying, which needs the box no wider than 4,000 pixels (radius up to 1,999).
void boxBlur(CoverageImage image, int radius);
void addShadowLayer(CoverageImage image, const float* across, const float* down, float opacity);
void coverCircles(std::uint8_t* mask, int stride, PixelRect bounds,
                  std::span<const PixelCircle> circles, double alpha,
                  const std::optional<PixelCircle>& clip);

}  // namespace fast

}  // namespace brindel::detail
