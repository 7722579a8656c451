#pragma once

#include <brindel/geometry.hpp>

namespace brindel {

// The toolkit's own input vocabulary; hosts translate their window system's events into these.
struct PointerEvent {
  enum class Phase { down, move, up, leave };
  Phase phase = Phase::move;
  Offset position;  // logical px from the window's top left
};

}  // namespace brindel
