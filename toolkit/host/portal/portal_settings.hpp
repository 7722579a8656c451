#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// One of the settings portal's values, as far as preferences need them: every integer type is
// widened to one, and values of other types are not kept.
using SettingValue = std::variant<bool, std::int64_t, double, std::string>;

// The portal's settings by namespace and key ("org.gnome.desktop.interface", "enable-animations").
using PortalSettings = std::map<std::pair<std::string, std::string>, SettingValue>;

// The namespaces the preferences are read from.
inline constexpr const char* preferenceNamespaces[] = {
    "org.freedesktop.appearance",
    "org.gnome.desktop.interface",
    "org.gnome.desktop.a11y.interface",
    "org.gnome.desktop.peripherals.mouse",
};

// What the portal's settings say of the user's preferences: the desktop-neutral keys
// (org.freedesktop.appearance) first, GNOME's where those say nothing. A value of the wrong type
// or out of its key's range says nothing.
PreferenceReading readingOf(const PortalSettings& settings);

}  // namespace brindel::sdl
