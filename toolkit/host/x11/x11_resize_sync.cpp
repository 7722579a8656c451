// The window manager's resize handshake on X11 (_NET_WM_SYNC_REQUEST): the window names an X
// SYNC counter in _NET_WM_SYNC_REQUEST_COUNTER and lists the protocol in WM_PROTOCOLS; before
// each resize the window manager sends the request with a serial, and the window sets the
// counter to it once it shows a frame at the new size. Compositing window managers hold the
// window's frame until then, so frame and content are resized together.
// Checked against SDL 2.26.5 (Debian 12), which does none of this itself. It relies on two things
// SDL does inside, which tests/e2e/wm_conventions_test.sh watches:
//  - SDL sets WM_PROTOCOLS once, when it makes the window (WM_DELETE_WINDOW, WM_TAKE_FOCUS,
//    _NET_WM_PING), and never again; the protocol is added to that list, so SDL's answers stay;
//  - SDL passes on a ClientMessage it does not know only as SDL_SYSWMEVENT, and only when those
//    are enabled.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <vector>

#include "sdl/window_system.hpp"
#include "x11/x11_platform.hpp"

namespace brindel::sdl {

namespace {

class CounterSync final : public ResizeSync {
 public:
  CounterSync(Display* display, ::Window window, XSyncCounter counter)
      : display_(display),
        window_(window),
        counter_(counter),
        protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
        syncRequest_(XInternAtom(display, "_NET_WM_SYNC_REQUEST", False)) {}
  ~CounterSync() override { XSyncDestroyCounter(display_, counter_); }
  CounterSync(const CounterSync&) = delete;
  CounterSync& operator=(const CounterSync&) = delete;

  std::optional<std::uint64_t> request(const SDL_Event& event) override {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) return {};
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != ClientMessage || x.xclient.window != window_ ||
        x.xclient.message_type != protocols_ || x.xclient.format != 32 ||
        static_cast<Atom>(x.xclient.data.l[0]) != syncRequest_) {
      return {};
    }
    // The serial's low half, then its high half, each in 32 bits of a long.
    const auto low = static_cast<std::uint32_t>(x.xclient.data.l[2]);
    const auto high = static_cast<std::uint32_t>(x.xclient.data.l[3]);
    return std::uint64_t{high} << 32 | low;
  }

  // Sent on SDL's connection, on which the frame went out before it: the server sets the counter
  // only once it has the frame's pixels.
  void drawn(std::uint64_t serial) override {
    XSyncValue value;
    XSyncIntsToValue(&value, static_cast<unsigned>(serial & 0xFFFFFFFF),
                     static_cast<int>(static_cast<std::uint32_t>(serial >> 32)));
    XSyncSetCounter(display_, counter_, value);
    XFlush(display_);
  }

 private:
  Display* display_;
  ::Window window_;
  XSyncCounter counter_;
  Atom protocols_;
  Atom syncRequest_;
};

bool hasSync(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XSyncQueryExtension(display, &event, &error) && XSyncInitialize(display, &major, &minor);
}

// Adds `protocol` to the window's WM_PROTOCOLS, keeping those SDL set.
void addProtocol(Display* display, ::Window window, Atom protocol) {
  Atom* listed = nullptr;
  int count = 0;
  std::vector<Atom> protocols;
  if (XGetWMProtocols(display, window, &listed, &count) != 0) {
    protocols.assign(listed, listed + count);
    XFree(listed);
  }
  if (std::find(protocols.begin(), protocols.end(), protocol) != protocols.end()) return;
  protocols.push_back(protocol);
  XSetWMProtocols(display, window, protocols.data(), static_cast<int>(protocols.size()));
}

}  // namespace

std::unique_ptr<ResizeSync> x11ResizeSync(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_X11);
  if (!info || !hasSync(info->info.x11.display)) return nullptr;
  Display* display = info->info.x11.display;
  const ::Window xWindow = info->info.x11.window;
  XSyncValue zero;
  XSyncIntToValue(&zero, 0);
  const XSyncCounter counter = XSyncCreateCounter(display, zero);
  const long counterId = static_cast<long>(counter);
  XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_SYNC_REQUEST_COUNTER", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&counterId), 1);
  addProtocol(display, xWindow, XInternAtom(display, "_NET_WM_SYNC_REQUEST", False));
  // The request comes as a ClientMessage, which SDL passes on only this way.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::make_unique<CounterSync>(display, xWindow, counter);
}

}  // namespace brindel::sdl
