// The settings portal on a private connection to the session bus, serviced from the host's wait.
// Nothing on it blocks: the connection is opened only at an address that answered the start's
// probe (unix/silent_peers.cpp), libdbus then authenticates as the loop services it, and Hello,
// the match rule and ReadAll are queued behind that without waiting for their answers.
#include <dbus/dbus.h>

#include <brindel/diagnostic.hpp>
#include <optional>
#include <string>
#include <utility>

#include "portal/bus_connection_source.hpp"
#include "portal/portal_messages.hpp"
#include "portal/portal_platform.hpp"
#include "unix/silent_peers.hpp"

namespace brindel::sdl {

namespace {

constexpr char portalName[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char changeRule[] =
    "type='signal',sender='org.freedesktop.portal.Desktop',"
    "interface='org.freedesktop.portal.Settings',member='SettingChanged',"
    "path='/org/freedesktop/portal/desktop'";

bool isPreferenceNamespace(const std::string& space) {
  for (const char* wanted : preferenceNamespaces)
    if (space == wanted) return true;
  return false;
}

// A private connection, so that SDL's shared one is left as SDL keeps it; nullptr where there is
// no bus to connect to, or none the start could probe.
DBusConnection* openSessionBus() {
  const std::optional<std::string> address = sessionBusAddress();
  if (!address || !namesOnlyLocalSockets(*address)) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address->c_str(), &error);
  dbus_error_free(&error);
  return connection;
}

// Every message is queued, to be written once the connection is authenticated; false only where
// memory runs out.
bool sayHello(DBusConnection* connection) {
  DBusMessage* hello =
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  if (hello == nullptr) return false;
  const bool sent = dbus_connection_send(connection, hello, nullptr);
  dbus_message_unref(hello);
  return sent;
}

DBusMessage* readAllCall() {
  DBusMessage* call =
      dbus_message_new_method_call(portalName, portalPath, settingsInterface, "ReadAll");
  if (call == nullptr) return nullptr;
  DBusMessageIter args;
  DBusMessageIter spaces;
  dbus_message_iter_init_append(call, &args);
  bool built =
      dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &spaces);
  for (const char* space : preferenceNamespaces)
    built = built && dbus_message_iter_append_basic(&spaces, DBUS_TYPE_STRING, &space);
  built = built && dbus_message_iter_close_container(&args, &spaces);
  if (built) return call;
  dbus_message_unref(call);
  return nullptr;
}

class SettingsPortal final : public PreferenceSource {
 public:
  SettingsPortal() = default;
  // The host's wait, which this was registered with, is gone by then (sdl_host.cpp makes the
  // sources first).
  ~SettingsPortal() override { disconnect(); }
  SettingsPortal(const SettingsPortal&) = delete;
  SettingsPortal& operator=(const SettingsPortal&) = delete;

  PreferenceReading reading() const override { return reading_; }

  void watchWith(EventWait& wait, std::function<void()> changed) override {
    changed_ = std::move(changed);
    connection_ = openSessionBus();
    if (connection_ == nullptr) return;
    source_.emplace(connection_);
    if (!wait.add(*source_)) return disconnect();
    if (ask()) return;
    wait.remove(*source_);
    disconnect();
  }

 private:
  bool ask() {
    if (!dbus_connection_add_filter(connection_, onSignal, this, nullptr)) return false;
    filtering_ = true;
    if (!sayHello(connection_)) return false;
    // With no error to fill, libdbus sends the rule without waiting for the bus to take it.
    dbus_bus_add_match(connection_, changeRule, nullptr);
    DBusMessage* call = readAllCall();
    if (call == nullptr) return false;
    const bool sent =
        dbus_connection_send_with_reply(connection_, call, &pending_, DBUS_TIMEOUT_USE_DEFAULT);
    dbus_message_unref(call);
    // A connection already closed leaves no pending call.
    if (!sent || pending_ == nullptr) return false;
    return dbus_pending_call_set_notify(pending_, onReply, this, nullptr);
  }

  static void onReply(DBusPendingCall* pending, void* self) {
    auto& portal = *static_cast<SettingsPortal*>(self);
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(std::exchange(portal.pending_, nullptr));
    if (reply == nullptr) return;
    portal.answered(reply);
    dbus_message_unref(reply);
  }

  // No portal, or one without settings, is a desktop that says nothing; one that never answers is
  // worth a note.
  void answered(DBusMessage* reply) {
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
      settings_ = settingsInReadAllReply(reply);
      update();
    } else if (dbus_message_is_error(reply, DBUS_ERROR_NO_REPLY)) {
      printDiagnostic(BRINDEL_PROGRAM_NAME
                      ": the desktop's settings portal does not answer; going on without it");
    }
  }

  static DBusHandlerResult onSignal(DBusConnection*, DBusMessage* message, void* self) {
    if (!dbus_message_is_signal(message, settingsInterface, "SettingChanged"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    auto& portal = *static_cast<SettingsPortal*>(self);
    std::optional<ChangedSetting> setting = settingInSignal(message);
    if (setting && isPreferenceNamespace(setting->name.first)) {
      if (setting->value)
        portal.settings_[setting->name] = std::move(*setting->value);
      else
        portal.settings_.erase(setting->name);
      portal.update();
    }
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  // Most settings the portal announces are no preference's (a clock's format, a sound theme).
  void update() {
    PreferenceReading now = readingOf(settings_);
    if (now == reading_) return;
    reading_ = std::move(now);
    changed_();
  }

  void disconnect() {
    if (connection_ == nullptr) return;
    if (pending_ != nullptr) {
      dbus_pending_call_cancel(pending_);
      dbus_pending_call_unref(std::exchange(pending_, nullptr));
    }
    if (filtering_) dbus_connection_remove_filter(connection_, onSignal, this);
    filtering_ = false;
    source_.reset();
    dbus_connection_close(connection_);
    dbus_connection_unref(std::exchange(connection_, nullptr));
  }

  DBusConnection* connection_ = nullptr;
  // Registered with the wait for as long as the connection is open.
  std::optional<BusConnectionSource> source_;
  DBusPendingCall* pending_ = nullptr;
  bool filtering_ = false;
  PortalSettings settings_;
  PreferenceReading reading_;
  std::function<void()> changed_;
};

}  // namespace

std::unique_ptr<PreferenceSource> settingsPortal() { return std::make_unique<SettingsPortal>(); }

std::vector<std::unique_ptr<PreferenceSource>> linuxPreferenceSources() {
  std::vector<std::unique_ptr<PreferenceSource>> sources;
  sources.push_back(settingsPortal());
  return sources;
}

}  // namespace brindel::sdl
