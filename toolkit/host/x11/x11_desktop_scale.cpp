#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cmath>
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

constexpr double standardDpi = 96;

// The root window's resources as the server holds them now: Xlib keeps only the copy it read
// when the connection opened.
std::string resourcesOf(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::string resources;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1 << 20,
                         False, XA_STRING, &type, &format, &count, &remaining, &data) == Success &&
      data != nullptr && format == 8) {
    resources.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return resources;
}

double dpiIn(const std::string& resources) {
  if (resources.empty()) return standardDpi;
  XrmDatabase database = XrmGetStringDatabase(resources.c_str());
  char* type = nullptr;
  XrmValue value{};
  double dpi = standardDpi;
  if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
      value.addr != nullptr) {
    dpi = std::strtod(value.addr, nullptr);
  }
  if (database != nullptr) XrmDestroyDatabase(database);
  // A resource that says nothing sensible leaves the scale at 100%.
  return std::isfinite(dpi) && dpi >= 24 && dpi <= 960 ? dpi : standardDpi;
}

// The window's scale is the XSETTINGS manager's Gdk/WindowScalingFactor where it gives one
// (GNOME's desktops): Xft.dpi then multiplies that by the text's own scale, which the preferences
// carry (x11_desktop_settings.cpp). Elsewhere it is Xft.dpi.
class X11DesktopScale final : public ScaleSource, public X11OwnConnection {
 public:
  X11DesktopScale() {
    XrmInitialize();
    if (display() == nullptr) return;
    // The preferences' watch says when the settings cannot be read.
    xsettings_.emplace(display(), PropertyChangeMask, XSettingsWatch::Unreadable::leaveUnsaid);
    scale_ = read();
  }

  double scale() const override { return scale_; }

  void watchWith(EventWait& wait, std::function<void(double)> rescaled) override {
    rescaled_ = std::move(rescaled);
    if (display() != nullptr) wait.add(*this);
  }

 private:
  bool follow(const XEvent& event) override {
    const bool resourcesChanged = event.type == PropertyNotify &&
                                  event.xproperty.window == DefaultRootWindow(display()) &&
                                  event.xproperty.atom == XA_RESOURCE_MANAGER;
    return xsettings_->follow(event) || resourcesChanged;
  }

  void changed() override {
    const double now = read();
    if (now == scale_) return;
    scale_ = now;
    rescaled_(scale_);
  }

  double read() const {
    return windowScaleIn(xsettings_->settings())
        .value_or(dpiIn(resourcesOf(display())) / standardDpi);
  }

  std::optional<XSettingsWatch> xsettings_;
  double scale_ = 1;
  std::function<void(double)> rescaled_;
};

}  // namespace

std::unique_ptr<ScaleSource> x11DesktopScale() { return std::make_unique<X11DesktopScale>(); }

}  // namespace brindel::sdl
