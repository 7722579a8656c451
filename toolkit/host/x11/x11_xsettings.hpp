#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace brindel::sdl {

// A colour setting's channels, 0 to 65535 each.
struct XSettingsColor {
  std::uint16_t red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const XSettingsColor&, const XSettingsColor&) = default;
};

using XSettingValue = std::variant<std::int32_t, std::string, XSettingsColor>;

// What a desktop's XSETTINGS manager publishes to every program on the screen (GTK's settings:
// themes, fonts, timings, the window scale), by name.
struct XSettings {
  // The manager's count of its changes.
  std::uint32_t serial = 0;
  std::map<std::string, XSettingValue, std::less<>> values;

  // The setting called `name` where it is there and of that type.
  std::optional<std::int32_t> integer(std::string_view name) const;
  std::optional<std::string_view> text(std::string_view name) const;

  friend bool operator==(const XSettings&, const XSettings&) = default;
};

// The settings in the bytes of a manager's _XSETTINGS_SETTINGS property, in either byte order;
// nothing where they are cut short, of an unknown type, or name a setting twice. It reads only
// within `bytes`, however they lie.
std::optional<XSettings> parseXSettings(std::span<const unsigned char> bytes);

}  // namespace brindel::sdl
