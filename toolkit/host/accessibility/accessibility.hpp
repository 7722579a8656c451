#pragma once

#include <brindel/frame_loop.hpp>
#include <brindel/semantics.hpp>
#include <memory>

#include "sdl/sdl_window.hpp"
#include "wait/event_wait.hpp"

namespace brindel::sdl {

// Screen readers: the platform's accessibility bridge, fed the semantics of every frame, where
// the build has one: AT-SPI on X11 (accessibility_atk.cpp), UI Automation on Windows
// (accessibility_uia.cpp). Costs nothing until a screen reader is there to be told.
class Accessibility {
 public:
  Accessibility(FrameLoop& loop, Window& window, EventWait& wait);
  ~Accessibility();
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;

  // After the first frame is on the screen, so that it does not wait for the bus.
  void start();
  // True for a platform event that is the bridge's alone (a key a screen reader consumed).
  bool intercepts(const SDL_Event& event);
  // A screen reader's requests since the last turn, into the loop at its input step.
  void passRequestsTo(FrameLoop& loop);
  void frameShown(const Frame& frame);

 private:
  struct Bridge;
  std::unique_ptr<Bridge> bridge_;
};

}  // namespace brindel::sdl
