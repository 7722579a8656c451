// The desktop's startup notification on X11: a launcher that shows a busy cursor or a task bar
// entry for the program gives it an id in DESKTOP_STARTUP_ID; the window carries the id, and the
// program ends the launch with a "remove" message once its window shows. The user's action's
// time in the id lets the window manager give the new window the focus it was launched to have.
// Checked against SDL 2.26.5 (Debian 12), which reads neither the id nor the time; it sets
// _NET_WM_USER_TIME itself only on the user's input to the window, later.
// tests/e2e/wm_conventions_test.sh listens for the message.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <string>
#include <utility>

#include "sdl/window_system.hpp"
#include "x11/startup_message.hpp"
#include "x11/x11_platform.hpp"

namespace brindel::sdl {

namespace {

class StartupNotification final : public LaunchFeedback {
 public:
  StartupNotification(Display* display, ::Window window, std::string id)
      : display_(display), window_(window), id_(std::move(id)) {}

  void firstFrameShown() override {
    const Atom begin = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display_, "_NET_STARTUP_INFO", False);
    const ::Window root = DefaultRootWindow(display_);
    bool first = true;
    for (const StartupPiece& piece : startupPieces(startupRemoveMessage(id_))) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window_;
      event.xclient.message_type = first ? begin : more;
      event.xclient.format = 8;
      std::copy(piece.begin(), piece.end(), event.xclient.data.b);
      XSendEvent(display_, root, False, PropertyChangeMask, &event);
      first = false;
    }
    XFlush(display_);
  }

 private:
  Display* display_;
  ::Window window_;
  std::string id_;
};

void setProperty(Display* display, ::Window window, const char* name, Atom type, int format,
                 const void* data, int count) {
  XChangeProperty(display, window, XInternAtom(display, name, False), type, format, PropModeReplace,
                  static_cast<const unsigned char*>(data), count);
}

}  // namespace

std::unique_ptr<LaunchFeedback> x11StartupNotification(SDL_Window* window) {
  std::optional<std::string> id = takeStartupId();
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_X11);
  if (!id || !info) return nullptr;
  Display* display = info->info.x11.display;
  const ::Window xWindow = info->info.x11.window;
  setProperty(display, xWindow, "_NET_STARTUP_ID", XInternAtom(display, "UTF8_STRING", False), 8,
              id->data(), static_cast<int>(id->size()));
  if (const std::optional<std::uint32_t> time = startupTime(*id)) {
    const long userTime = static_cast<long>(*time);
    setProperty(display, xWindow, "_NET_WM_USER_TIME", XA_CARDINAL, 32, &userTime, 1);
  }
  return std::make_unique<StartupNotification>(display, xWindow, std::move(*id));
}

}  // namespace brindel::sdl
