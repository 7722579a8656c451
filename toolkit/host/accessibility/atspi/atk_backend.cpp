// The AT-SPI bridge as a module the host loads when a session bus is there: GLib, GIO, ATK and
// ATK's bridge come with it, and a program nobody reads with a screen reader never loads them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "accessibility/accessibility_backend.hpp"
#include "accessibility/atspi/atk_bridge.hpp"
#include "accessibility/atspi/glib_context_source.hpp"
#include "accessibility/window_focus.hpp"

namespace brindel::sdl {

namespace {

// What a screen reader echoes for a key: a printable ASCII character as typed, any other key
// (Tab, Return, space, the arrows) by its X keysym's name, as GTK's bridge sends it. Orca speaks
// the event's string, so "\t" would be heard as nothing; and XLookupString's other characters
// are Latin-1, not the UTF-8 that D-Bus carries.
std::string echoedKey(KeySym keysym, std::string_view typed) {
  if (typed.size() == 1 && std::isgraph(static_cast<unsigned char>(typed[0])) != 0)
    return std::string(typed);
  const char* name = XKeysymToString(keysym);
  return name != nullptr ? name : std::string(typed);
}

// GLib's main context joins the wait once the bridge is looked for, and a screen reader's key
// snoopers see the X key events before the toolkit does. On Wayland a screen reader is told what
// a client knows there: each object's size and place in the window, and whether the window has
// focus (from SDL's window events, as on X11); not the window's place on the screen, which a
// Wayland client is never told, and no keys, whose X events do not exist there.
class AtkBackend final : public AccessibilityBackend {
 public:
  explicit AtkBackend(const AccessibilityHost& host)
      : host_(host),
        atk_({.requests = &requests_,
              .placement = [this] { return placement(); },
              .ready = [this] { ready(); }}) {}
  ~AtkBackend() override {
    if (serviced_) host_.removeFromWait(glib_);
  }

  void start() override {
    serviced_ = host_.addToWait(glib_);
    if (!serviced_) return;
    // The window may have had focus since before the module was loaded.
    atk_.windowFocused((SDL_GetWindowFlags(host_.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
    atk_.start();
  }

  // A key a snooper consumed is the screen reader's command: the toolkit must not act on it
  // too. SDL reports the X event first and its own key event right after.
  bool intercepts(const SDL_Event& event) override {
    if (const std::optional<bool> focused = windowFocusOf(event)) atk_.windowFocused(*focused);
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
      XEvent& x = event.syswm.msg->msg.x11.event;
      if (x.type == KeyPress || x.type == KeyRelease) dropNextKey_ = snoop(x.xkey);
      return false;
    }
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && dropNextKey_) {
      dropNextKey_ = false;
      return true;
    }
    return false;
  }

  std::vector<SemanticsActionRequest> takeRequests() override { return requests_.takeAll(); }

  void update(const SemanticsUpdate& update) override { atk_.update(update); }

 private:
  WindowPlacement placement() const {
    int x = 0;
    int y = 0;
    // SDL 2.26.5's Wayland driver reports 0,0 for every window, the window's own top left, as
    // GTK reports it there (tests/e2e/wayland_atspi_test.sh reads the extents against the
    // window's own pixels).
    SDL_GetWindowPosition(host_.window, &x, &y);
    return {x, y, host_.devicePixelRatio()};
  }

  void ready() {
    host_.enableSemantics();
    // Key events reach the snoopers as X events, which SDL passes on only when asked.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }

  bool snoop(XKeyEvent& key) {
    std::array<char, 16> text{};
    KeySym keysym = 0;
    const int length = XLookupString(&key, text.data(), int(text.size()) - 1, &keysym, nullptr);
    return atk_.snoop(
        {.press = key.type == KeyPress,
         .modifiers = key.state,
         .keysym = static_cast<unsigned>(keysym),
         .keycode = key.keycode,
         .time = static_cast<unsigned>(key.time),
         .text = echoedKey(keysym, std::string_view(text.data(), static_cast<std::size_t>(
                                                                     std::max(0, length))))});
  }

  AccessibilityHost host_;
  SemanticsActionQueue requests_;
  GlibContextSource glib_;
  bool serviced_ = false;
  bool dropNextKey_ = false;
  atk::AtkBridge atk_;
};

}  // namespace

}  // namespace brindel::sdl

extern "C" __attribute__((visibility("default"))) brindel::sdl::AccessibilityBackend*
brindel_make_accessibility_backend(const brindel::sdl::AccessibilityHost& host) {
  return new brindel::sdl::AtkBackend(host);
}
