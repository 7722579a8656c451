#pragma once

#include <brindel/geometry.hpp>
#include <brindel/image.hpp>
#include <optional>
#include <string>

namespace brindel::testing {

struct ImageDifference {
  bool sameSize = false;
  long differingPixels = 0;  // pixels with a channel further apart than the tolerance
  int largestChannelDelta = 0;
};

// Compares colour channels only, so a screenshot without alpha matches a frame with it.
ImageDifference compareImages(const Image& actual, const Image& expected, int channelTolerance);

// Red where the two differ beyond the tolerance, a faded copy of `actual` elsewhere.
Image differenceImage(const Image& actual, const Image& expected, int channelTolerance);

// Where `part` may lie in `whole`, for finding a window on a screenshot of the desktop: the first
// place, row by row, at which its corners and its centre match within the tolerance. Whether the
// rest matches is for compareImages to say.
std::optional<PixelRect> locate(const Image& whole, const Image& part, int channelTolerance);

// The pixels of `image` within `rect`, which lies inside it.
Image crop(const Image& image, PixelRect rect);

}  // namespace brindel::testing
