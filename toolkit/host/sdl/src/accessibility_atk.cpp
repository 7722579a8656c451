#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>

#include "accessibility.hpp"
#include "atk_bridge.hpp"
#include "glib_context_source.hpp"

namespace brindel::sdl {

// AT-SPI through ATK: GLib's main context joins the wait once the bridge is looked for, and a
// screen reader's key snoopers see the X key events before the toolkit does.
struct Accessibility::Bridge {
  Bridge(FrameLoop& loop, Window& window, EventWait& wait)
      : wait(wait),
        atk({.requests = &requests,
             .placement = [&window, &loop] { return placementOf(window, loop); },
             .ready = [this, &loop] { ready(loop); }}) {}
  ~Bridge() {
    if (serviced) wait.remove(glib);
  }

  static atk::WindowPlacement placementOf(Window& window, const FrameLoop& loop) {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window.native(), &x, &y);
    return {x, y, loop.devicePixelRatio()};
  }

  void ready(FrameLoop& loop) {
    loop.enableSemantics();
    // Key events reach the snoopers as X events, which SDL passes on only when asked.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }

  // A key a snooper consumed is the screen reader's command: the toolkit must not act on it
  // too. SDL reports the X event first and its own key event right after.
  bool intercepts(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
      XEvent& x = event.syswm.msg->msg.x11.event;
      if (x.type == KeyPress || x.type == KeyRelease) dropNextKey = snoop(x.xkey);
      return false;
    }
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && dropNextKey) {
      dropNextKey = false;
      return true;
    }
    return false;
  }

  bool snoop(XKeyEvent& key) {
    std::array<char, 16> text{};
    KeySym keysym = 0;
    const int length = XLookupString(&key, text.data(), int(text.size()) - 1, &keysym, nullptr);
    return atk.snoop(
        {.press = key.type == KeyPress,
         .modifiers = key.state,
         .keysym = static_cast<unsigned>(keysym),
         .keycode = key.keycode,
         .time = static_cast<unsigned>(key.time),
         .text = std::string(text.data(), static_cast<std::size_t>(std::max(0, length)))});
  }

  EventWait& wait;
  SemanticsActionQueue requests;
  GlibContextSource glib;
  bool serviced = false;
  bool dropNextKey = false;
  atk::AtkBridge atk;
};

Accessibility::Accessibility(FrameLoop& loop, Window& window, EventWait& wait) {
  // The bridge speaks to X11 desktops; SDL's other drivers have no main context serviced.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string(driver) == "x11")
    bridge_ = std::make_unique<Bridge>(loop, window, wait);
}

Accessibility::~Accessibility() = default;

void Accessibility::start() {
  if (bridge_ == nullptr || bridge_->serviced) return;
  bridge_->serviced = bridge_->wait.add(bridge_->glib);
  if (bridge_->serviced) bridge_->atk.start();
}

bool Accessibility::intercepts(const SDL_Event& event) {
  if (bridge_ == nullptr) return false;
  if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                        event.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
    bridge_->atk.windowFocused(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
  return bridge_->intercepts(event);
}

void Accessibility::passRequestsTo(FrameLoop& loop) {
  if (bridge_ == nullptr) return;
  for (const SemanticsActionRequest& request : bridge_->requests.takeAll()) loop.dispatch(request);
}

void Accessibility::frameShown(const Frame& frame) {
  if (bridge_ != nullptr && frame.semantics != nullptr) bridge_->atk.update(*frame.semantics);
}

}  // namespace brindel::sdl
