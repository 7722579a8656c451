// Each tuned pixel kernel against its plain reference on random inputs: the fast one must give
// the very same bytes. And the kernels' preconditions, which fail loudly rather than draw wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kernels.hpp"
#include "masks.hpp"

using namespace brindel;
using namespace brindel::detail;

namespace {

// An 8-bit image with a few bytes of padding at the end of each row, which no kernel may touch.
struct Mask {
  Mask(int width, int height)
      : width(width), height(height), stride(width + 5), bytes(std::size_t(stride) * height) {}
  CoverageImage image() { return {bytes.data(), width, height, stride}; }
  int width;
  int height;
  int stride;
  std::vector<std::uint8_t> bytes;
};

struct KernelCase {
  const char* name;
  unsigned seed;
  int width;
  int height;
  // Radii reach from nothing to well beyond the image, or the box blur's radius.
  double largestRadius;
  friend void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }
};

class Kernels : public ::testing::TestWithParam<KernelCase> {};

// Shadow masks hold blurred shapes: areas of full coverage, nothing, and soft edges.
Mask randomMask(std::mt19937& random, int width, int height) {
  Mask mask(width, height);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 3);
  for (std::uint8_t& b : mask.bytes) {
    const int k = kind(random);
    b = static_cast<std::uint8_t>(k == 0 ? 0 : k == 1 ? 255 : byte(random));
  }
  return mask;
}

TEST_P(Kernels, BoxBlurFastIsPlain) {
  const KernelCase& c = GetParam();
  std::mt19937 random(c.seed);
  for (int trial = 0; trial < 6; ++trial) {
    Mask plainMask = randomMask(random, c.width, c.height);
    Mask fastMask = plainMask;
    const int radius =
        std::uniform_int_distribution<int>(1, static_cast<int>(c.largestRadius))(random);
    plain::boxBlur(plainMask.image(), radius);
    fast::boxBlur(fastMask.image(), radius);
    ASSERT_EQ(plainMask.bytes, fastMask.bytes) << "radius " << radius << ", trial " << trial;
  }
}

TEST_P(Kernels, ShadowLayerFastIsPlain) {
  const KernelCase& c = GetParam();
  std::mt19937 random(c.seed);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int trial = 0; trial < 6; ++trial) {
    Mask plainMask = randomMask(random, c.width, c.height);
    Mask fastMask = plainMask;
    std::vector<float> across(c.width);
    std::vector<float> down(c.height);
    // Blurred spans: whole in the middle, nothing far out, fractions between.
    for (float& v : across) v = trial == 0 ? 1.0f : unit(random);
    for (float& v : down) v = trial == 1 ? 0.0f : unit(random);
    const float opacity = trial == 2 ? 1.0f : unit(random);
    plain::addShadowLayer(plainMask.image(), across.data(), down.data(), opacity);
    fast::addShadowLayer(fastMask.image(), across.data(), down.data(), opacity);
    ASSERT_EQ(plainMask.bytes, fastMask.bytes) << "trial " << trial;
  }
}

TEST_P(Kernels, CircleCoverageFastIsPlain) {
  const KernelCase& c = GetParam();
  std::mt19937 random(c.seed);
  std::uniform_real_distribution<double> across(-10, c.width + 10);
  std::uniform_real_distribution<double> down(-10, c.height + 10);
  std::uniform_real_distribution<double> radius(-2, c.largestRadius);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<PixelCircle> circles(std::uniform_int_distribution<std::size_t>(1, 9)(random));
    for (PixelCircle& circle : circles) {
      circle = {across(random), down(random), radius(random), unit(random)};
      // Some on pixels' centres and edges, with radii where spans begin and end: half a pixel
      // and a pixel and a half, and circles smaller than a pixel, which cover less than one.
      if (unit(random) < 0.4) {
        constexpr std::array<double, 6> edgeRadii{0.3, 0.5, 0.55, 1.5, 2, 2.5};
        circle.x = std::floor(circle.x) + (unit(random) < 0.5 ? 0.5 : 0);
        circle.y = std::floor(circle.y) + (unit(random) < 0.5 ? 0.5 : 0);
        circle.radius = edgeRadii[std::uniform_int_distribution<std::size_t>(0, 5)(random)] +
                        (unit(random) < 0.5 ? std::round(circle.radius) : 0);
      }
    }
    std::optional<PixelCircle> clip;
    if (trial % 2 == 1) clip = PixelCircle{across(random), down(random), radius(random)};
    const PixelRect bounds{-3, 2, c.width - 3, c.height + 2};
    const double alpha = trial % 3 == 0 ? 1.0 : unit(random);
    const int stride = c.width + 7;
    std::vector<std::uint8_t> plainMask(std::size_t(stride) * c.height, 0xA5);
    std::vector<std::uint8_t> fastMask = plainMask;
    plain::coverCircles(plainMask.data(), stride, bounds, circles, alpha, clip);
    fast::coverCircles(fastMask.data(), stride, bounds, circles, alpha, clip);
    ASSERT_EQ(plainMask, fastMask) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Pixels, Kernels,
                         ::testing::Values(KernelCase{"one_pixel", 1, 1, 1, 3},
                                           KernelCase{"a_thin_row", 2, 97, 1, 12},
                                           KernelCase{"a_thin_column", 3, 1, 61, 12},
                                           KernelCase{"smaller_than_the_blur", 4, 9, 7, 40},
                                           KernelCase{"a_button_at_scale_one", 5, 140, 140, 24},
                                           KernelCase{"a_button_at_scale_two", 6, 280, 280, 48},
                                           KernelCase{"an_app_bar", 7, 832, 96, 30},
                                           KernelCase{"tiny_circles", 8, 40, 30, 1.5},
                                           KernelCase{"circles_beyond_the_mask", 9, 64, 48, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

using KernelsDeathTest = Kernels;

TEST(KernelsDeathTest, ABoxTooWideToDivideByMultiplyingIsReported) {
  Mask mask(3, 3);
  EXPECT_DEATH(fast::boxBlur(mask.image(), 2000), "box blur wider than 4,000 pixels");
}

TEST(KernelsDeathTest, ACachedCircleTooLargeIsReported) {
  MaskCache masks;
  EXPECT_DEATH(masks.circle(1024, {1026, 1026}), "under 1,024 pixels");
}

}  // namespace
