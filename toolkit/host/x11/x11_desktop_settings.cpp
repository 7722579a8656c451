// The user's preferences as the desktop's XSETTINGS manager publishes them, on a connection of
// its own (as the desktop's scale is watched), so that SDL's choice of events stays SDL's.
#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "x11/x11_platform.hpp"
#include "x11/x11_xsettings_reading.hpp"
#include "x11/x11_xsettings_watch.hpp"

namespace brindel::sdl {

namespace {

// SDL 2.26 makes its X11 system cursors with XCreateFontCursor, which libXcursor (loaded by
// Xlib) answers from the theme XCURSOR_THEME and XCURSOR_SIZE name, read once for the
// connection when it first looks; SDL makes the cursors when the window first shows one. So the
// desktop's choice holds if it is set before then, and a theme the user set by hand stays theirs.
void useCursorTheme(const CursorTheme& theme) {
  constexpr int keepTheUsers = 0;
  if (theme.name) setenv("XCURSOR_THEME", theme.name->c_str(), keepTheUsers);
  if (theme.size) setenv("XCURSOR_SIZE", std::to_string(*theme.size).c_str(), keepTheUsers);
}

class X11DesktopSettings final : public PreferenceSource, public WaitSource {
 public:
  X11DesktopSettings() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    watch_.emplace(display_, NoEventMask);
    reading_ = preferencesIn(watch_->settings());
    useCursorTheme(cursorThemeIn(watch_->settings()));
  }
  ~X11DesktopSettings() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  X11DesktopSettings(const X11DesktopSettings&) = delete;
  X11DesktopSettings& operator=(const X11DesktopSettings&) = delete;

  PreferenceReading reading() const override { return reading_; }

  void watchWith(EventWait& wait, std::function<void()> changed) override {
    changed_ = std::move(changed);
    if (display_ != nullptr) wait.add(*this);
  }

  void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>&) override {
    XFlush(display_);
    fds.push_back({ConnectionNumber(display_), POLLIN, 0});
  }

  void dispatch(std::span<const pollfd>) override {
    bool settingsChanged = false;
    // XPending reads what the server sent without waiting for more.
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      settingsChanged |= watch_->follow(event);
    }
    if (!settingsChanged) return;
    PreferenceReading now = preferencesIn(watch_->settings());
    if (now == reading_) return;
    reading_ = std::move(now);
    changed_();
  }

 private:
  Display* display_ = nullptr;
  std::optional<XSettingsWatch> watch_;
  PreferenceReading reading_;
  std::function<void()> changed_;
};

}  // namespace

std::vector<std::unique_ptr<PreferenceSource>> x11PreferenceSources() {
  std::vector<std::unique_ptr<PreferenceSource>> sources;
  sources.push_back(std::make_unique<X11DesktopSettings>());
  return sources;
}

}  // namespace brindel::sdl
