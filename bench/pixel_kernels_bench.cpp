// Each tuned pixel kernel beside its plain reference, on the sizes the counter's screen makes:
// the fast one stays only while it costs clearly less in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels.hpp"

using namespace brindel::detail;
using brindel::PixelRect;

namespace {

// A filled circle, as a round surface's shadow is before its blur: `size` pixels square.
std::vector<std::uint8_t> roundShape(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size, 0);
  const double centre = size / 2.0;
  const double radius = size / 5.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) <= radius) pixels[y * size + x] = 255;
    }
  }
  return pixels;
}

// The floating action button's widest shadow layer (elevation 12): a mask of 140 pixels with a
// box of radius 11 at scale 1, and 280 with 22 at scale 2.
template <void (*blur)(CoverageImage, int)>
void BoxBlur(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const int size = 140 * scale;
  const std::vector<std::uint8_t> shape = roundShape(size);
  std::vector<std::uint8_t> pixels;
  for (auto _ : state) {
    pixels = shape;
    blur({pixels.data(), size, size, size}, 11 * scale);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BoxBlur<plain::boxBlur>)->Name("BoxBlur/plain")->Arg(1)->Arg(2);
BENCHMARK(BoxBlur<fast::boxBlur>)->Name("BoxBlur/fast")->Arg(1)->Arg(2);

// A layer of the top app bar's shadow at 800 px wide: 832 x 96 pixels at scale 1.
template <void (*add)(CoverageImage, const float*, const float*, float)>
void ShadowLayer(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const int width = 832 * scale;
  const int height = 96 * scale;
  std::vector<float> across(width);
  std::vector<float> down(height);
  for (int x = 0; x < width; ++x) across[x] = std::clamp((x - 10.0f * scale) / 12, 0.0f, 1.0f);
  for (int y = 0; y < height; ++y) down[y] = std::clamp((y - 14.0f * scale) / 12, 0.0f, 1.0f);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
  for (auto _ : state) {
    add({pixels.data(), width, height, width}, across.data(), down.data(), 0.14f);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(ShadowLayer<plain::addShadowLayer>)->Name("ShadowLayer/plain")->Arg(1)->Arg(2);
BENCHMARK(ShadowLayer<fast::addShadowLayer>)->Name("ShadowLayer/fast")->Arg(1)->Arg(2);

using CoverCircles = void (*)(std::uint8_t*, int, PixelRect, std::span<const PixelCircle>, double,
                              const std::optional<PixelCircle>&);

// Eight ripples inside the 56 px button, as rapid clicks paint them (Arg: the scale), and the
// button's own circle made into a mask (Arg 0).
template <CoverCircles cover>
void CircleCoverage(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const double side = 56.0 * std::max(scale, 1);
  std::vector<PixelCircle> circles;
  std::optional<PixelCircle> clip;
  if (scale == 0) {
    circles.push_back({side / 2 + 1, side / 2 + 1, side / 2});
  } else {
    clip = PixelCircle{side / 2 + 1, side / 2 + 1, side / 2};
    for (int i = 0; i < 8; ++i) {
      circles.push_back(
          {(24.5 + i) * scale, (26.0 - i) * scale, (4.0 + 5 * i) * scale, 1 - i / 12.0});
    }
  }
  const int width = static_cast<int>(side) + 3;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * width);
  for (auto _ : state) {
    cover(mask.data(), width, {0, 0, width, width}, circles, 0.4, clip);
    benchmark::DoNotOptimize(mask.data());
  }
}
BENCHMARK(CircleCoverage<plain::coverCircles>)
    ->Name("CircleCoverage/plain")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);
BENCHMARK(CircleCoverage<fast::coverCircles>)->Name("CircleCoverage/fast")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
