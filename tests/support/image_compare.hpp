#pragma once

#include <brindel/image.hpp>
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

}  // namespace brindel::testing
