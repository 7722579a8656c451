#pragma once

#include <gio/gio.h>

#include <functional>

namespace brindel::atk {

// The desktop's accessibility bus and the registry on it, found through the session bus without
// blocking and followed as they come and go: a bus launcher or registry that restarts (a
// session's accessibility turned off and on, a crash) is joined again, so that screen readers
// started afterwards see the program. A bus that does not answer within the look-up's time is
// left alone until its launcher's name changes owner.
class AccessibilityBus {
 public:
  struct Events {
    // The registry is on the bus, on this connection (owned by the bus object): register.
    std::function<void(GDBusConnection*)> registryUp;
    // It is gone, alone or with its bus; the connection it came with is no more to be used.
    std::function<void()> registryDown;
  };

  explicit AccessibilityBus(Events events);
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  void start();

 private:
  void lookUp();
  void stopLookingUp();
  void watchLauncher(GDBusConnection* session);
  void join(GDBusConnection* bus);
  void leave();
  void registryAppeared();
  void registryVanished();

  Events events_;
  GCancellable* lookup_ = nullptr;  // set while the bus is being looked for
  guint lookupTimeout_ = 0;
  guint launcherWatch_ = 0;
  GDBusConnection* bus_ = nullptr;
  gulong closedHandler_ = 0;
  guint registryWatch_ = 0;
  bool registryUp_ = false;
};

}  // namespace brindel::atk
