#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "geometry.hpp"

namespace brindel {

// The windows of the same program already on the screen, in the platform's whole units: each
// place one of them stands at (its client area's top left corner, and its frame's where a window
// manager frames it), and the height of the title bar the desktop draws on them, where one does.
struct StandingWindows {
  std::vector<Offset> places;
  std::optional<double> titleBarHeight;
};

// How far a window steps away from another of its program where the desktop draws no title bar,
// in logical px: a common title bar's height.
inline constexpr double cascadeStepWithoutTitleBar = 24;

// Where a window whose client area would open at `wanted`, `size` large, opens instead. A window
// opening where another of its program stands would hide it, and screen readers take two windows
// of the same title at the same place for one, so the new one never speaks. As desktops cascade,
// it moves down and right by `step` (the title bar's height) for as long as it would stand where
// another does; one that would then reach past the work area starts again at its top left
// corner. With every place in reach taken, it opens at the last one tried.
inline Offset cascadedWindowOrigin(Offset wanted, Size size, std::span<const Offset> standing,
                                   double step, Rect workArea) {
  const auto taken = [&](Offset at) {
    return std::find(standing.begin(), standing.end(), at) != standing.end();
  };
  Offset at = wanted;
  // Each move leaves a taken place; one more than there are places reaches a free one unless
  // the moves go round in a loop, which the limit ends.
  for (std::size_t moves = 0; moves <= standing.size() && taken(at); ++moves) {
    at = at + Offset{step, step};
    if (at.x + size.width > workArea.right() || at.y + size.height > workArea.bottom()) {
      at = workArea.origin();
    }
  }
  return at;
}

}  // namespace brindel
