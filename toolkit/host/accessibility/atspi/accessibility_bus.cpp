#include "accessibility/atspi/accessibility_bus.hpp"

#include <utility>

namespace brindel::atk {

namespace {

// Long enough for a bus that starts on demand, short enough that a hung one costs nothing the
// user notices: ATK's bridge itself would wait 25 s on it, on the UI thread.
constexpr guint busTimeoutMs = 2000;

constexpr const char* launcherName = "org.a11y.Bus";
constexpr const char* registryName = "org.a11y.atspi.Registry";

}  // namespace

AccessibilityBus::AccessibilityBus(Events events) : events_(std::move(events)) {}

AccessibilityBus::~AccessibilityBus() {
  stopLookingUp();
  if (launcherWatch_ != 0) g_bus_unwatch_name(launcherWatch_);
  // Not told: whoever is told is going too.
  registryUp_ = false;
  leave();
}

void AccessibilityBus::start() { lookUp(); }

void AccessibilityBus::stopLookingUp() {
  if (lookup_ != nullptr) {
    g_cancellable_cancel(lookup_);
    g_object_unref(lookup_);
    lookup_ = nullptr;
  }
  if (lookupTimeout_ != 0) g_source_remove(lookupTimeout_);
  lookupTimeout_ = 0;
}

// The accessibility bus is found through the session bus, then joined, all without blocking.
// Each step's callback hears of a cancelled look-up as a failure and does nothing more; the
// look-up's cancellable, its own reference taken, outlives the object that may be gone.
void AccessibilityBus::lookUp() {
  stopLookingUp();
  lookup_ = g_cancellable_new();
  lookupTimeout_ = g_timeout_add(
      busTimeoutMs,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<AccessibilityBus*>(data);
        self->lookupTimeout_ = 0;
        self->stopLookingUp();
        return G_SOURCE_REMOVE;
      },
      this);
  g_bus_get(
      G_BUS_TYPE_SESSION, lookup_,
      [](GObject*, GAsyncResult* result, gpointer data) {
        GDBusConnection* session = g_bus_get_finish(result, nullptr);
        if (session == nullptr) return;  // no session bus: nobody to tell, and nothing to wait for
        auto* self = static_cast<AccessibilityBus*>(data);
        self->watchLauncher(session);
        g_dbus_connection_call(
            session, launcherName, "/org/a11y/bus", launcherName, "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, busTimeoutMs, self->lookup_,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              GVariant* reply =
                  g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
              if (reply == nullptr) return;
              const gchar* address = nullptr;
              g_variant_get(reply, "(&s)", &address);
              auto* self = static_cast<AccessibilityBus*>(data);
              g_dbus_connection_new_for_address(
                  address,
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, self->lookup_,
                  [](GObject*, GAsyncResult* result, gpointer data) {
                    GDBusConnection* bus =
                        g_dbus_connection_new_for_address_finish(result, nullptr);
                    if (bus != nullptr) static_cast<AccessibilityBus*>(data)->join(bus);
                  },
                  self);
              g_variant_unref(reply);
            },
            self);
        g_object_unref(session);
      },
      this);
}

// The launcher's name is watched from the first look-up on: a launcher that comes (back) is
// looked up, and one that goes takes its bus with it.
void AccessibilityBus::watchLauncher(GDBusConnection* session) {
  if (launcherWatch_ != 0) return;
  launcherWatch_ = g_bus_watch_name_on_connection(
      session, launcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        auto* self = static_cast<AccessibilityBus*>(data);
        if (self->bus_ == nullptr && self->lookup_ == nullptr) self->lookUp();
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<AccessibilityBus*>(data)->leave();
      },
      this, nullptr);
}

// The registry is asked to start if it has not yet, as a registering program would have it.
void AccessibilityBus::join(GDBusConnection* bus) {
  stopLookingUp();
  leave();
  bus_ = bus;
  closedHandler_ = g_signal_connect(
      bus, "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer data) {
        static_cast<AccessibilityBus*>(data)->leave();
      }),
      this);
  registryWatch_ = g_bus_watch_name_on_connection(
      bus, registryName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        static_cast<AccessibilityBus*>(data)->registryAppeared();
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        static_cast<AccessibilityBus*>(data)->registryVanished();
      },
      this, nullptr);
}

void AccessibilityBus::registryAppeared() {
  if (registryUp_) return;
  registryUp_ = true;
  if (events_.registryUp) events_.registryUp(bus_);
}

void AccessibilityBus::registryVanished() {
  if (!registryUp_) return;
  registryUp_ = false;
  if (events_.registryDown) events_.registryDown();
}

void AccessibilityBus::leave() {
  if (bus_ == nullptr) return;
  registryVanished();
  g_bus_unwatch_name(registryWatch_);
  registryWatch_ = 0;
  g_signal_handler_disconnect(bus_, closedHandler_);
  closedHandler_ = 0;
  g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
  g_object_unref(std::exchange(bus_, nullptr));
}

}  // namespace brindel::atk
