// The user's preferences as the desktop's XSETTINGS manager publishes them.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "x11/x11_own_connection.hpp"
#include "x11/x11_platform.hpp"
#include "x11/x11_xsettings_reading.hpp"
#include "x11/x11_xsettings_watch.hpp"

namespace brindel::sdl {

namespace {

// SDL's X11 driver (checked against SDL 2.26.5) makes its system cursors with XCreateFontCursor,
// which Xlib hands to libXcursor to load from the theme XCURSOR_THEME and XCURSOR_SIZE name; it
// reads them once for SDL's connection, when it is first asked, and SDL makes the cursors when
// the window first shows one. Set before then, the desktop's choice holds; a theme the user set by
// hand stays theirs.
void useCursorTheme(const CursorTheme& theme) {
  constexpr int keepTheUsers = 0;
  if (theme.name) setenv("XCURSOR_THEME", theme.name->c_str(), keepTheUsers);
  if (theme.size) setenv("XCURSOR_SIZE", std::to_string(*theme.size).c_str(), keepTheUsers);
}

class X11DesktopSettings final : public PreferenceSource, public X11OwnConnection {
 public:
  X11DesktopSettings() {
    if (display() == nullptr) return;
    xsettings_.emplace(display(), NoEventMask, XSettingsWatch::Unreadable::say);
    reading_ = preferencesIn(xsettings_->settings());
    useCursorTheme(cursorThemeIn(xsettings_->settings()));
  }

  PreferenceReading reading() const override { return reading_; }

  void watchWith(EventWait& wait, std::function<void()> changed) override {
    changed_ = std::move(changed);
    if (display() != nullptr) wait.add(*this);
  }

 private:
  bool follow(const XEvent& event) override { return xsettings_->follow(event); }

  void changed() override {
    PreferenceReading now = preferencesIn(xsettings_->settings());
    if (now == reading_) return;
    reading_ = std::move(now);
    changed_();
  }

  std::optional<XSettingsWatch> xsettings_;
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
