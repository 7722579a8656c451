#include "x11/x11_xsettings_watch.hpp"

#include <brindel/diagnostic.hpp>
#include <string>

namespace brindel::sdl {

namespace {

// Far beyond what any manager publishes (a few kilobytes), and a bound on what a broken one costs.
constexpr long mostPropertyWords = 1 << 18;

bool managerGone = false;
int noteManagerGone(Display*, XErrorEvent* error) {
  managerGone |= error->error_code == BadWindow;
  return 0;
}

}  // namespace

XSettingsWatch::XSettingsWatch(Display* display, long rootEvents, Unreadable unreadable)
    : display_(display),
      unreadable_(unreadable),
      root_(DefaultRootWindow(display)),
      selection_(XInternAtom(
          display, ("_XSETTINGS_S" + std::to_string(DefaultScreen(display))).c_str(), False)),
      property_(XInternAtom(display, "_XSETTINGS_SETTINGS", False)),
      managerMessage_(XInternAtom(display, "MANAGER", False)) {
  // A manager that starts announces itself to the root window's structure listeners. Listening
  // before looking for one leaves no moment in which one could start unseen.
  XSelectInput(display_, root_, rootEvents | StructureNotifyMask);
  findManager();
}

bool XSettingsWatch::follow(const XEvent& event) {
  const XSettings before = settings_;
  if (event.type == ClientMessage && event.xclient.window == root_ &&
      event.xclient.message_type == managerMessage_ &&
      static_cast<Atom>(event.xclient.data.l[1]) == selection_) {
    // A new manager: the old one, if any, ends or already has.
    findManager();
  } else if (event.type == DestroyNotify && event.xdestroywindow.window == manager_) {
    // The desktop's settings went with their manager: the program's defaults are what is left.
    manager_ = None;
    settings_ = {};
  } else if (event.type == PropertyNotify && event.xproperty.window == manager_ &&
             event.xproperty.atom == property_) {
    readManager(WatchManager::already);
  }
  return settings_.values != before.values;
}

void XSettingsWatch::findManager() {
  manager_ = XGetSelectionOwner(display_, selection_);
  readManager(WatchManager::yes);
}

void XSettingsWatch::readManager(WatchManager watch) {
  settings_ = {};
  if (manager_ == None) return;
  // The manager may end at any moment, before this asks for its events or reads its settings:
  // the server then answers BadWindow, which would otherwise end the program.
  XSync(display_, False);
  managerGone = false;
  auto* previous = XSetErrorHandler(noteManagerGone);
  if (watch == WatchManager::yes)
    XSelectInput(display_, manager_, PropertyChangeMask | StructureNotifyMask);
  XSettings settings = managerSettings();
  XSync(display_, False);
  XSetErrorHandler(previous);
  if (managerGone) {
    manager_ = None;
    return;
  }
  settings_ = std::move(settings);
}

XSettings XSettingsWatch::managerSettings() const {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::optional<XSettings> settings;
  const bool read =
      XGetWindowProperty(display_, manager_, property_, 0, mostPropertyWords, False, property_,
                         &type, &format, &count, &remaining, &data) == Success;
  if (read && data != nullptr && type == property_ && format == 8 && remaining == 0)
    settings = parseXSettings({data, count});
  if (data != nullptr) XFree(data);
  if (read && type != None && !settings && unreadable_ == Unreadable::say) {
    printDiagnostic("the desktop's XSETTINGS cannot be read; going without them until they change");
  }
  return settings.value_or(XSettings{});
}

}  // namespace brindel::sdl
