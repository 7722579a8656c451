// The Wayland path, checked against SDL 2.26.5 (Debian 12) and libwayland-client 1.21. SDL's own
// wait there sleeps on the compositor's connection alone, so a source (the screen reader bridge's
// bus) would never end a sleep; this wait sleeps on that connection, the sources and the wakes in
// one poll. It follows libwayland's rules for a second reader of a display (the doxygen of
// wl_display_prepare_read in wayland-client.c): declare the intent to read with prepare_read,
// which refuses while the default queue still holds events that were read but not dispatched;
// then poll, and end the intent with exactly one read_events or cancel_read before anything else
// reads. It relies on three things SDL 2.26.5 does in Wayland_PumpEvents, each of which a test
// watches:
//  - SDL reads its input from the display SDL_GetWindowWMInfo gives and dispatches it from the
//    default queue, so sleeping on that display's descriptor misses nothing (window_wayland,
//    whose clicks would go unanswered);
//  - SDL_PumpEvents dispatches what is already on the default queue before it reads more, so
//    events this wait read, or that the presenter's own reads left there, reach SDL without a
//    second wake (tests/event_wait_test.cpp, wait_tests_wayland: a sleep with the default queue
//    holding an event ends at once and dispatches it);
//  - SDL makes a held key's repeats on its own clock, in the pump, and only there (a late pump
//    sends all that were due at once): while a key is down this wait comes back to pump at the
//    repeat's pace (the same test: a held key's repeats come while it is held).
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>

#include "sdl/window_system.hpp"
#include "wayland/wayland_platform.hpp"

namespace brindel::sdl {

namespace {

// How often a held key is looked at: SDL 2.26.5 sends its repeats from the pump at the rate the
// compositor asks (40 a second in weston, about 30 in GNOME), so a pump this often keeps each
// repeat within a few milliseconds of its time.
constexpr Milliseconds heldKeyPace{8};

bool aKeyIsHeld() {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return std::any_of(keys, keys + count, [](Uint8 down) { return down != 0; });
}

class DisplayWait final : public DescriptorWait {
 public:
  explicit DisplayWait(wl_display* display) : display_(display) {}

  void sleep(std::optional<Milliseconds> limit) override {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) limit = Milliseconds{0};
    if (aKeyIsHeld() && (!limit || *limit > heldKeyPace)) limit = heldKeyPace;
    // Requests still buffered (a frame's commit) must reach the compositor before the sleep; a
    // full socket takes the rest once it can.
    const bool unsent = wl_display_flush(display_) < 0 && errno == EAGAIN;
    // Events already read into the default queue (by the presenter's reads, or SDL's) are no
    // longer on the socket, so poll would not see them: SDL must dispatch them first.
    const bool reading = wl_display_prepare_read(display_) == 0;
    if (!reading) limit = Milliseconds{0};
    const short connection =
        pollWith({wl_display_get_fd(display_), short(POLLIN | (unsent ? POLLOUT : 0)), 0}, limit);
    // A failed read leaves the display in error, which SDL's pump reports as the program's end.
    if (reading && (connection & (POLLIN | POLLERR | POLLHUP)) != 0) {
      wl_display_read_events(display_);
    } else if (reading) {
      wl_display_cancel_read(display_);
    }
    SDL_PumpEvents();
    dispatchSources();
  }

 private:
  wl_display* display_;
};

}  // namespace

std::unique_ptr<EventWait> waylandDisplayWait(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WAYLAND);
  if (!info) return nullptr;
  return std::make_unique<DisplayWait>(info->info.wl.display);
}

}  // namespace brindel::sdl
