/*
 * Compares, marks up, searches and slices images for screenshot tests, judging only the three low
 * bytes of each 32-bit pixel. compareImages counts the pixels that differ and differenceImage
 * draws where they do. locate and crop pull a window's pixels out of a desktop screenshot so they
 * can then be compared.
 */
#include "image_compare.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace brindel::testing {

namespace {

// Takes the largest difference over the three low bytes only: for 0xFF102030 against 0x00102535
// the bytes differ by 5, 5 and 0, giving 5, and the top byte is never looked at.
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
  // Images of different sizes come back with zero counts, so callers must check sameSize before
  // trusting differingPixels.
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
  // Only the overlapping area is drawn, so a size mismatch still yields a picture rather than
  // failing.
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
        // Uses the low byte alone and moves it three quarters of the way to white: 0 becomes 191
        // and 255 stays 255, keeping matching areas light behind the red marks.
        const auto grey = static_cast<std::uint32_t>(((a & 0xFF) + 3 * 255) / 4);
        row[x] = 0xFF000000 | (grey << 16) | (grey << 8) | grey;
      }
    }
  }
  return diff;
}

std::optional<PixelRect> locate(const Image& whole, const Image& part, int channelTolerance) {
  const int w = part.width();
  const int h = part.height();
  const std::array<std::pair<int, int>, 5> probes{
      {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}}};
  // If the part is larger than the whole, these loops never run and the result is nullopt.
  for (int top = 0; top + h <= whole.height(); ++top) {
    for (int left = 0; left + w <= whole.width(); ++left) {
      const bool matches = std::ranges::all_of(probes, [&](std::pair<int, int> p) {
        return channelDelta(whole.pixel(left + p.first, top + p.second),
                            part.pixel(p.first, p.second)) <= channelTolerance;
      });
      if (matches) return PixelRect{left, top, left + w, top + h};
    }
  }
  return std::nullopt;
}

Image crop(const Image& image, PixelRect rect) {
  // Copies row by row at four bytes a pixel, each row offset by its own image's stride. The source
  // offset assumes rect lies within image.
  Image part(rect.right - rect.left, rect.bottom - rect.top);
  for (int y = 0; y < part.height(); ++y) {
    std::memcpy(part.data() + static_cast<long>(y) * part.stride(),
                image.data() + static_cast<long>(rect.top + y) * image.stride() + rect.left * 4,
                static_cast<std::size_t>(part.width()) * 4);
  }
  return part;
}

}  // namespace brindel::testing
