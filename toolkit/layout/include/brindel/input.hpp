#pragma once

#include <brindel/geometry.hpp>

namespace brindel {

// The toolkit's own input vocabulary; hosts translate their window system's events into these.
struct PointerEvent {
  // cancel: another box claimed this press (a long press won over a tap).
  enum class Phase { down, move, up, leave, cancel };
  // A finger presses and lifts but never rests over anything, so it never hovers.
  enum class Device { mouse, touch };
  Phase phase = Phase::move;
  Offset position;  // logical px from the window's top left
  Device device = Device::mouse;
};

}  // namespace brindel
