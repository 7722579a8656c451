#pragma once

#include <X11/Xlib.h>

#include "x11/x11_xsettings.hpp"

namespace brindel::sdl {

// The settings the XSETTINGS manager of the connection's default screen publishes, followed
// through the connection's events as the manager changes them, ends, or a new one starts. The
// connection is the caller's, who reads its events and hands each to `follow`.
class XSettingsWatch {
 public:
  // Whether this watch says on stderr that the settings cannot be read, where several watch them.
  enum class Unreadable { say, leaveUnsaid };
  // `rootEvents`: what else the caller wants of the root window, since a connection makes one
  // choice of events per window.
  XSettingsWatch(Display* display, long rootEvents, Unreadable unreadable);

  // Empty while no manager runs, or while what it publishes cannot be read.
  const XSettings& settings() const { return settings_; }

  // True when `event` changed the settings.
  bool follow(const XEvent& event);

 private:
  enum class WatchManager { yes, already };
  // Watches the selection's owner now, if any, and reads its settings.
  void findManager();
  // The manager's settings into settings_; none, and no manager, once it has ended.
  void readManager(WatchManager watch);
  // Unguarded: BadWindow where the manager has ended.
  XSettings managerSettings() const;

  Display* display_;
  Unreadable unreadable_;
  ::Window root_;
  Atom selection_;
  Atom property_;
  Atom managerMessage_;
  ::Window manager_ = None;
  XSettings settings_;
};

}  // namespace brindel::sdl
