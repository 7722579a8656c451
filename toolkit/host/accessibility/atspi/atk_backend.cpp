// The AT-SPI bridge as a module the host loads when a session bus is there: GLib, GIO, ATK and
// ATK's bridge come with it, and a program nobody reads with a screen reader never loads them.
#include <optional>

#include "accessibility/accessibility_backend.hpp"
#include "accessibility/atspi/atk_bridge.hpp"
#include "accessibility/atspi/glib_context_source.hpp"
#include "accessibility/atspi/screen_reader_key.hpp"
#include "accessibility/window_focus.hpp"

namespace brindel::sdl {

namespace {

// GLib's main context joins the wait once the bridge is looked for, and a screen reader's key
// listeners hear the toolkit's own key events before the toolkit acts on them, on X11 and Wayland
// alike. On Wayland a screen reader is told what a client knows there: each object's size and
// place in the window, and whether the window has focus (from SDL's window events, as on X11);
// not the window's place on the screen, which a Wayland client is never told.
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

  // A key a screen reader consumed is its own command: the toolkit must not act on it too.
  bool intercepts(const SDL_Event& event) override {
    if (const std::optional<bool> focused = windowFocusOf(event)) atk_.windowFocused(*focused);
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
      return atk_.snoop(screenReaderKeyOf(event.key));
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

  void ready() { host_.enableSemantics(); }

  AccessibilityHost host_;
  SemanticsActionQueue requests_;
  GlibContextSource glib_;
  bool serviced_ = false;
  atk::AtkBridge atk_;
};

}  // namespace

}  // namespace brindel::sdl

extern "C" __attribute__((visibility("default"))) brindel::sdl::AccessibilityBackend*
brindel_make_accessibility_backend(const brindel::sdl::AccessibilityHost& host) {
  return new brindel::sdl::AtkBackend(host);
}
