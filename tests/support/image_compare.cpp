#include "image_compare.hpp"

#include <algorithm>
#include <cstdlib>

namespace brindel::testing {

namespace {

int channelDelta(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    largest = std::max(largest, std::abs(ca - cb));
  }
  return largest;
}

}  // namespace

ImageDifference compareImages(const Image& actual, const Image& expected, int channelTolerance) {
  ImageDifference result;
  result.sameSize = actual.width() == expected.width() && actual.height() == expected.height();
  if (!result.sameSize) return result;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const int delta = channelDelta(actual.pixel(x, y), expected.pixel(x, y));
      result.largestChannelDelta = std::max(result.largestChannelDelta, delta);
      if (delta > channelTolerance) ++result.differingPixels;
    }
  }
  return result;
}

Image differenceImage(const Image& actual, const Image& expected, int channelTolerance) {
  const int w = std::min(actual.width(), expected.width());
  const int h = std::min(actual.height(), expected.height());
  Image diff(w, h);
  auto* out = const_cast<std::uint8_t*>(diff.data());
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<long>(y) * diff.stride());
    for (int x = 0; x < w; ++x) {
      const std::uint32_t a = actual.pixel(x, y);
      if (channelDelta(a, expected.pixel(x, y)) > channelTolerance) {
        row[x] = 0xFFFF0000;
      } else {
        const auto grey = static_cast<std::uint32_t>(((a & 0xFF) + 3 * 255) / 4);
        row[x] = 0xFF000000 | (grey << 16) | (grey << 8) | grey;
      }
    }
  }
  return diff;
}

}  // namespace brindel::testing
