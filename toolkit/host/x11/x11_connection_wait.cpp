// The X11 path, checked against SDL 2.26.5 (Debian 12, and the version the Windows build pins).
// What it buys, from bench/run.sh on the same program built with SDL's own wait instead: 3.0
// wake-ups per click instead of 8.1, and process CPU per click at 0.94 of the bare program's
// instead of 1.15 (see the README). It relies on three things SDL does inside, each of which a
// test watches:
//  - SDL reads all of its X input from the connection SDL_GetWindowWMInfo gives, so sleeping on
//    that descriptor misses nothing (every window test, whose clicks would go unanswered);
//  - SDL selects raw pointer events on the root window once, when the video subsystem starts,
//    so deselecting them after the window exists keeps them off (tests/e2e/window_test.sh:
//    clicks outside the window must not wake the program);
//  - X's implicit grab, not SDL's capture, delivers the release of a press dragged out of the
//    window (tests/e2e/window_test.sh: a press released outside the window).
#include <SDL_syswm.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

#include "sdl/window_system.hpp"
#include "x11/x11_platform.hpp"

namespace brindel::sdl {

namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

// SDL asks X for every raw pointer event on the whole screen, which serves relative mouse modes
// and global mouse positions; this program uses neither, and each click would wake it twice more
// for them. A server without XInput 2 refuses, which changes nothing.
void stopRawPointerEvents(Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
  XIEventMask none{XIAllMasterDevices, 0, nullptr};
  XSync(display, False);
  auto* previous = XSetErrorHandler(ignoreError);
  XISelectEvents(display, DefaultRootWindow(display), &none, 1);
  XSync(display, False);
  XSetErrorHandler(previous);
}

// While SDL itself waits on X11, each event it receives makes it send its window a wake-up
// message over a second connection: one more trip through the server per input, and when that
// event closes the window, the server may see the message only after the window is gone; the
// error it answers with then ends the process as it shuts down. So the host sleeps on the
// connection itself, and has SDL read it only when it has something: each time SDL reads, it
// also tries the connection again, and the server has usually sent nothing more.
class ConnectionWait final : public DescriptorWait {
 public:
  explicit ConnectionWait(Display* display) : display_(display) {}

  void sleep(std::optional<Milliseconds> limit) override {
    // Sends the server what is still buffered for it, and reads once what it has sent; Xlib may
    // hold events already read, which poll cannot see.
    const bool xPending = XEventsQueued(display_, QueuedAfterFlush) > 0;
    if (xPending || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) limit = Milliseconds{0};
    const short connection = pollWith({ConnectionNumber(display_), POLLIN, 0}, limit);
    if (xPending || connection != 0) SDL_PumpEvents();
    dispatchSources();
  }

 private:
  Display* display_;
};

}  // namespace

std::unique_ptr<EventWait> x11ConnectionWait(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return nullptr;
  // X itself sends a window the release of a press made in it, wherever the pointer is by then,
  // and SDL reports where the pointer left; SDL's own capture on top of that costs three round
  // trips to the server per click. Elsewhere (Windows) a press dragged out of the window needs it.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  stopRawPointerEvents(info->info.x11.display);
  return std::make_unique<ConnectionWait>(info->info.x11.display);
}

}  // namespace brindel::sdl
