// The XSETTINGS wire format: a byte saying the byte order (the X protocol's LSBFirst or MSBFirst),
// three unused, the serial and the count of settings as CARD32s, then each setting: its type
// (CARD8), one unused byte, its name's length (CARD16), the name padded to 4 bytes, the serial of
// its last change (CARD32), and its value: an INT32; a CARD32 length and the text padded to 4; or
// four CARD16s, red, blue, green and alpha in that order.
#include "x11/x11_xsettings.hpp"

#include <cstddef>

namespace brindel::sdl {

namespace {

enum class ByteOrder { leastSignificantFirst, mostSignificantFirst };

enum SettingType : std::uint8_t { integerType = 0, textType = 1, colorType = 2 };

// Reads the property front to back. A read past the end fails the reader, and every read after
// that gives zeros and empty texts, so a caller checks once, after a whole setting.
class WireReader {
 public:
  explicit WireReader(std::span<const unsigned char> bytes) : rest_(bytes) {}

  void setOrder(ByteOrder order) { order_ = order; }
  bool failed() const { return failed_; }
  void fail() { failed_ = true; }

  std::uint32_t card(std::size_t width) {
    const std::span<const unsigned char> field = take(width);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
      const std::size_t byte = order_ == ByteOrder::mostSignificantFirst ? i : field.size() - 1 - i;
      value = value << 8 | field[byte];
    }
    return value;
  }

  // `length` bytes and the padding after them to a multiple of 4.
  std::string paddedText(std::size_t length) {
    const std::span<const unsigned char> field = take(length);
    skip(paddingAfter(length));
    return {field.begin(), field.end()};
  }

  void skip(std::size_t count) { take(count); }

 private:
  static std::size_t paddingAfter(std::size_t length) { return (4 - length % 4) % 4; }

  std::span<const unsigned char> take(std::size_t count) {
    if (failed_ || count > rest_.size()) {
      failed_ = true;
      return {};
    }
    const std::span<const unsigned char> field = rest_.first(count);
    rest_ = rest_.subspan(count);
    return field;
  }

  std::span<const unsigned char> rest_;
  ByteOrder order_ = ByteOrder::leastSignificantFirst;
  bool failed_ = false;
};

XSettingValue valueOf(std::uint8_t type, WireReader& reader) {
  switch (type) {
    case integerType:
      return static_cast<std::int32_t>(reader.card(4));
    case textType:
      return reader.paddedText(reader.card(4));
    case colorType: {
      XSettingsColor color;
      color.red = static_cast<std::uint16_t>(reader.card(2));
      color.blue = static_cast<std::uint16_t>(reader.card(2));
      color.green = static_cast<std::uint16_t>(reader.card(2));
      color.alpha = static_cast<std::uint16_t>(reader.card(2));
      return color;
    }
    default:
      // An unknown type has an unknown length, so nothing after it can be found.
      reader.fail();
      return 0;
  }
}

// One setting into `settings`; false where it cannot be read or names a setting already read.
bool readSetting(WireReader& reader, XSettings& settings) {
  const auto type = static_cast<std::uint8_t>(reader.card(1));
  reader.skip(1);
  std::string name = reader.paddedText(reader.card(2));
  reader.skip(4);  // the serial of the setting's last change
  XSettingValue value = valueOf(type, reader);
  return !reader.failed() && settings.values.emplace(std::move(name), std::move(value)).second;
}

}  // namespace

std::optional<std::int32_t> XSettings::integer(std::string_view name) const {
  const auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  const auto* value = std::get_if<std::int32_t>(&found->second);
  return value != nullptr ? std::optional(*value) : std::nullopt;
}

std::optional<std::string_view> XSettings::text(std::string_view name) const {
  const auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  const auto* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? std::optional<std::string_view>(*value) : std::nullopt;
}

std::optional<XSettings> parseXSettings(std::span<const unsigned char> bytes) {
  constexpr unsigned char lsbFirst = 0, msbFirst = 1;
  if (bytes.empty() || (bytes[0] != lsbFirst && bytes[0] != msbFirst)) return std::nullopt;
  WireReader reader(bytes);
  reader.setOrder(bytes[0] == msbFirst ? ByteOrder::mostSignificantFirst
                                       : ByteOrder::leastSignificantFirst);
  reader.skip(4);
  XSettings settings;
  settings.serial = reader.card(4);
  const std::uint32_t count = reader.card(4);
  // Each setting takes at least 12 bytes, so a count the bytes cannot hold ends the loop early.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!readSetting(reader, settings)) return std::nullopt;
  }
  if (reader.failed()) return std::nullopt;
  return settings;
}

}  // namespace brindel::sdl
