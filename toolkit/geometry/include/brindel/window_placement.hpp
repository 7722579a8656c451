#pragma once

#include <algorithm>
#include <cmath>

#include "geometry.hpp"

namespace brindel {

// The client area a window opens with, in logical px, before the user or the platform changes
// it. The headless host's screen has this size too, so that the tests look at what a user
// first sees.
inline constexpr Size firstWindowSize{800, 600};

// Where a window first opens, in the platform's whole units (pixels on Windows and X11): its
// client area `wanted` if that fits in `workArea` (the display less its task bars and panels)
// with the frame the system draws around it (`frame`), or else the largest client area of the
// same shape that does; centred, frame and all, in the work area. A window taller or wider than
// the screen opens with its title bar or its edges out of reach.
inline Rect firstWindowPlacement(Size wanted, Rect workArea, EdgeInsets frame) {
  const double roomWidth = std::max(1.0, std::floor(workArea.width - frame.horizontal()));
  const double roomHeight = std::max(1.0, std::floor(workArea.height - frame.vertical()));
  Size size = wanted;
  if (wanted.width > roomWidth || wanted.height > roomHeight) {
    // The side with less room for its length sets the scale; the other follows, rounded down so
    // that it fits too.
    if (wanted.width * roomHeight >= wanted.height * roomWidth) {
      size = {roomWidth, std::max(1.0, std::floor(wanted.height * roomWidth / wanted.width))};
    } else {
      size = {std::max(1.0, std::floor(wanted.width * roomHeight / wanted.height)), roomHeight};
    }
  }
  const double left =
      workArea.left + std::floor((workArea.width - size.width - frame.horizontal()) / 2);
  const double top =
      workArea.top + std::floor((workArea.height - size.height - frame.vertical()) / 2);
  return {left + frame.left, top + frame.top, size.width, size.height};
}

}  // namespace brindel
