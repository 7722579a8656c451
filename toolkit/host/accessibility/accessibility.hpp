#pragma once

#include <brindel/frame_loop.hpp>
#include <memory>

#include "sdl/platform.hpp"
#include "sdl/sdl_window.hpp"
#include "wait/event_wait.hpp"

namespace brindel::sdl {

// The screen reader bridges of the platform table (sdl/platform.cpp), each built only where its
// platform is.

// AT-SPI, in a module loaded after the first frame where a session bus is there
// (atspi/accessibility_atk.cpp). Its GLib main context is a source of the wait.
std::unique_ptr<ScreenReaderBridge> atspiBridge(FrameLoop& loop, Window& window, EventWait& wait);

// UI Automation, whose clients ask through the window's messages (uia/accessibility_uia.cpp).
std::unique_ptr<ScreenReaderBridge> uiAutomationBridge(FrameLoop& loop, Window& window,
                                                       EventWait& wait);

}  // namespace brindel::sdl
