#pragma once

#include <dbus/dbus.h>

#include <optional>

#include "portal/portal_settings.hpp"

namespace brindel::sdl {

// The settings in a reply to ReadAll (a{sa{sv}}). A reply of another shape gives what of it
// has that shape; values of a type preferences do not use are left out.
PortalSettings settingsInReadAllReply(DBusMessage* reply);

struct ChangedSetting {
  PortalSettings::key_type name;
  // Nullopt for a value of a type preferences do not use, which then says nothing.
  std::optional<SettingValue> value;
};

// The setting a SettingChanged signal (ssv) carries; nullopt where the signal is not of that shape.
std::optional<ChangedSetting> settingInSignal(DBusMessage* signal);

}  // namespace brindel::sdl
