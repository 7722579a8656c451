// The XSETTINGS property read from hand-built bytes, in both byte orders, whole, cut short and
// broken; and what its settings say of the user's preferences and the window's scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "x11/x11_xsettings.hpp"
#include "x11/x11_xsettings_reading.hpp"

namespace brindel::sdl {
namespace {

using namespace std::chrono_literals;

// Which byte comes first in each multi-byte field. bytes() records it in the property's first
// byte, 0 for lsbFirst and 1 for msbFirst.
enum class Order { lsbFirst, msbFirst };

// A property as a manager writes it: the header, then each setting added.
class PropertyBytes {
 public:
  // Each typed setting adds one to count_. bytes() writes count_ into the header unless
  // claimingCount has set another number.
  explicit PropertyBytes(Order order = Order::lsbFirst, std::uint32_t serial = 7)
      : order_(order), serial_(serial) {}

  // Type byte 0. The signed value is cast to unsigned, so card writes its two's-complement bytes:
  // -250 goes out as 0xFFFFFF06.
  PropertyBytes& integer(const std::string& name, std::int32_t value) {
    head(0, name);
    card(4, static_cast<std::uint32_t>(value));
    return *this;
  }
  // Type byte 1, then a 4-byte length, then the text padded to a multiple of four. "Adwaita-dark"
  // is 12 bytes, so it needs no padding and takes 16 bytes after the setting's header.
  PropertyBytes& text(const std::string& name, const std::string& value) {
    head(1, name);
    card(4, static_cast<std::uint32_t>(value.size()));
    padded(value);
    return *this;
  }
  // Type byte 2, then four 16-bit channels in the order red, blue, green, alpha.
  // ReadsEachTypeAndTheSerial compares the result field by field, so a swap of two channels would
  // show there.
  PropertyBytes& color(const std::string& name, XSettingsColor value) {
    head(2, name);
    for (std::uint16_t channel : {value.red, value.blue, value.green, value.alpha})
      card(2, channel);
    return *this;
  }
  // A setting's bytes as given, counted as one.
  PropertyBytes& raw(std::vector<unsigned char> setting) {
    // The bytes are neither padded nor checked. This lets the malformed cases carry settings that
    // the typed builders could not write.
    body_.insert(body_.end(), setting.begin(), setting.end());
    ++count_;
    return *this;
  }
  // Changes only the header's count and leaves the body as built, so a property can claim more
  // settings than it holds.
  PropertyBytes& claimingCount(std::uint32_t count) {
    claimedCount_ = count;
    return *this;
  }

  // The header is built in a fresh PropertyBytes of the same order so that card uses the same byte
  // order. It is 12 bytes: the order byte, three zero bytes, the serial and the count.
  std::vector<unsigned char> bytes() const {
    PropertyBytes header(order_);
    header.body_.push_back(order_ == Order::msbFirst ? 1 : 0);
    header.body_.insert(header.body_.end(), 3, 0);
    header.card(4, serial_);
    header.card(4, claimedCount_.value_or(count_));
    std::vector<unsigned char> all = header.body_;
    all.insert(all.end(), body_.begin(), body_.end());
    return all;
  }

 private:
  // Every setting starts this way: type, a zero byte, a 16-bit name length, the padded name, and a
  // 32-bit last-change serial fixed at 3. Each typed setting is counted here, once.
  void head(std::uint8_t type, const std::string& name) {
    body_.push_back(type);
    body_.push_back(0);
    card(2, static_cast<std::uint32_t>(name.size()));
    padded(name);
    card(4, 3);  // the setting's last change
    ++count_;
  }
  // Writes the low `width` bytes of value. With width 2, 0x1234 goes out as 0x12, 0x34 for
  // msbFirst and as 0x34, 0x12 for lsbFirst.
  void card(int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i) {
      const int shift = 8 * (order_ == Order::msbFirst ? width - 1 - i : i);
      body_.push_back(static_cast<unsigned char>(value >> shift));
    }
  }
  void padded(const std::string& text) {
    body_.insert(body_.end(), text.begin(), text.end());
    // Pads to the next multiple of four. The outer % 4 makes a length that is already a multiple
    // add 0 rather than 4: one character adds 3 zeros, and twelve add none.
    body_.insert(body_.end(), (4 - text.size() % 4) % 4, 0);
  }

  Order order_;
  std::uint32_t serial_;
  std::uint32_t count_ = 0;
  std::optional<std::uint32_t> claimedCount_;
  std::vector<unsigned char> body_;
};

// Each parse reads from a copy of exactly the bytes given, so that a sanitizer sees any read
// past them.
std::optional<XSettings> parse(const std::vector<unsigned char>& bytes) {
  const std::vector<unsigned char> exact(bytes);
  return parseXSettings(exact);
}

// The four bytes of the serial are all different, so a reader that swapped the byte order would
// get 0x04030201 and fail the serial check.
PropertyBytes everyType(Order order) {
  return PropertyBytes(order, 0x01020304)
      .integer("Net/DoubleClickTime", -250)
      .text("Net/ThemeName", "Adwaita-dark")
      .color("Gtk/ColorPalette", {.red = 0x1234, .green = 0x5678, .blue = 0x9abc, .alpha = 0xdef0});
}

class XSettingsByteOrder : public ::testing::TestWithParam<Order> {};

TEST_P(XSettingsByteOrder, ReadsEachTypeAndTheSerial) {
  const auto settings = parse(everyType(GetParam()).bytes());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->serial, 0x01020304u);
  EXPECT_EQ(settings->values.size(), 3u);
  EXPECT_EQ(settings->integer("Net/DoubleClickTime"), -250);
  EXPECT_EQ(settings->text("Net/ThemeName"), "Adwaita-dark");
  EXPECT_EQ(std::get<XSettingsColor>(settings->values.at("Gtk/ColorPalette")),
            (XSettingsColor{.red = 0x1234, .green = 0x5678, .blue = 0x9abc, .alpha = 0xdef0}));
  // A setting of another type than asked is not there for the asker.
  EXPECT_EQ(settings->integer("Net/ThemeName"), std::nullopt);
  EXPECT_EQ(settings->text("Net/DoubleClickTime"), std::nullopt);
}

TEST_P(XSettingsByteOrder, RejectsEveryPropertyCutShort) {
  const std::vector<unsigned char> whole = everyType(GetParam()).bytes();
  ASSERT_TRUE(parse(whole));
  // Tries every prefix from empty to one byte short of whole. Some cuts therefore end inside the
  // header, some inside a name, some inside a length and some inside a value.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
    EXPECT_FALSE(parse(cut)) << "cut to " << length << " of " << whole.size() << " bytes";
  }
}

// The name generator gives each byte order its own readable test name.
INSTANTIATE_TEST_SUITE_P(BothOrders, XSettingsByteOrder,
                         ::testing::Values(Order::lsbFirst, Order::msbFirst), [](const auto& info) {
                           return info.param == Order::msbFirst ? "msbFirst" : "lsbFirst";
                         });

// The 12-byte header alone, with a count of 0.
TEST(XSettingsWire, ReadsAManagerWithNoSettings) {
  const auto settings = parse(PropertyBytes().bytes());
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->values.empty());
}

TEST(XSettingsWire, RejectsMalformedProperties) {
  // Type 3 is none of the three types the builder writes. The rest is a 1-byte name "A" padded to
  // four, a last-change serial, and four value bytes.
  const std::vector<unsigned char> unknownType{3, 0, 1, 0, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // A name 0xFFFF bytes long, a text 0xFFFFFFFF bytes long, in a property of a few bytes.
  const std::vector<unsigned char> longName{0, 0, 0xff, 0xff, 'A', 0, 0, 0, 0, 0, 0, 0};
  // Type 1 with the name "A" and a serial, then a text length of 0xFFFFFFFF followed by only four
  // bytes.
  const std::vector<unsigned char> longText{1, 0, 1,    0,    'A',  0,    0,   0, 0, 0,
                                            0, 0, 0xff, 0xff, 0xff, 0xff, 'x', 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> badOrder = PropertyBytes().integer("A", 1).bytes();
  // Sets the order byte to 2, which is neither of the values bytes() writes.
  badOrder[0] = 2;
  // The headers here are little-endian by default. The hand-written lengths in the raw settings
  // above are little-endian to match.
  const std::vector<Case> cases{
      {"no bytes", {}},
      {"a byte order that is neither", badOrder},
      {"an unknown type", PropertyBytes().raw(unknownType).bytes()},
      {"more settings counted than there are",
       PropertyBytes().integer("A", 1).claimingCount(2).bytes()},
      {"a count of 2^32 - 1", PropertyBytes().integer("A", 1).claimingCount(0xffffffff).bytes()},
      {"a name longer than the property", PropertyBytes().raw(longName).bytes()},
      {"a text longer than the property", PropertyBytes().raw(longText).bytes()},
      {"a name given twice", PropertyBytes().integer("A", 1).text("A", "b").bytes()},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse(c.bytes)) << c.what;
}

// Every byte of a valid property set to every value: whatever is read, nothing past the bytes
// is (the sanitizers' build checks that), and no more settings come out than went in.
TEST(XSettingsWire, SurvivesEveryChangeOfOneByte) {
  // Uses msbFirst only. Every byte takes all 256 values, so whole.size() * 256 parses run.
  const std::vector<unsigned char> whole = everyType(Order::msbFirst).bytes();
  int parsed = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    for (int value = 0; value < 256; ++value) {
      std::vector<unsigned char> changed = whole;
      changed[at] = static_cast<unsigned char>(value);
      const auto settings = parse(changed);
      // A rejected property passes; only properties that parse are checked.
      if (!settings) continue;
      ++parsed;
      // A changed byte may shrink the count or make two names equal. The body holds three
      // settings, so no change can produce more than that.
      EXPECT_LE(settings->values.size(), 3u) << "byte " << at << " set to " << value;
    }
  }
  // Most changes are to names and values, which stay readable.
  EXPECT_GT(parsed, static_cast<int>(whole.size()) * 128);
}

// Dereferences without a check. It is only given properties from the typed builders, which the
// tests above show parse.
XSettings settingsOf(const PropertyBytes& property) { return *parse(property.bytes()); }

// "Darkroom" shows that a name merely beginning with "dark" does not count as dark.
// "HighContrastInverse" counts as both high contrast and dark.
TEST(XSettingsReading, ReadsTheThemesNameForContrastAndDarkness) {
  struct Case {
    const char* theme;
    bool highContrast, prefersDark;
  };
  const Case cases[]{
      {"Adwaita", false, false},           {"Adwaita-dark", false, true},
      {"Yaru_dark", false, true},          {"Adwaita:dark", false, true},
      {"HighContrast", true, false},       {"highcontrast", true, false},
      {"HighContrastInverse", true, true}, {"Darkroom", false, false},
  };
  for (const Case& c : cases) {
    const PreferenceReading reading =
        preferencesIn(settingsOf(PropertyBytes().text("Net/ThemeName", c.theme)));
    EXPECT_EQ(reading.highContrast, c.highContrast) << c.theme;
    EXPECT_EQ(reading.prefersDark, c.prefersDark) << c.theme;
  }
}

// In these cases, 0 gives reduced motion and 1 does not.
TEST(XSettingsReading, AnimationsOffMeanReducedMotion) {
  EXPECT_EQ(
      preferencesIn(settingsOf(PropertyBytes().integer("Gtk/EnableAnimations", 0))).reduceMotion,
      true);
  EXPECT_EQ(
      preferencesIn(settingsOf(PropertyBytes().integer("Gtk/EnableAnimations", 1))).reduceMotion,
      false);
}

// Zero, a negative value and a million milliseconds all give no time at all, rather than a clamped
// one.
TEST(XSettingsReading, TakesThePlausibleDoubleClickTime) {
  const auto timeFor = [](std::int32_t ms) {
    return preferencesIn(settingsOf(PropertyBytes().integer("Net/DoubleClickTime", ms)))
        .doubleClickTime;
  };
  EXPECT_EQ(timeFor(250), Milliseconds{250});
  EXPECT_EQ(timeFor(0), std::nullopt);
  EXPECT_EQ(timeFor(-400), std::nullopt);
  EXPECT_EQ(timeFor(1'000'000), std::nullopt);
}

// GNOME's text scaling factor 1.5 at a window scale of 1 is 144 dpi of text, in 1024ths, in both
// Xft/DPI and Gdk/UnscaledDPI; at 2, Xft/DPI doubles and Gdk/UnscaledDPI stays.
TEST(XSettingsReading, SplitsTheWindowsScaleFromTheTexts) {
  struct Case {
    const char* what;
    PropertyBytes property;
    std::optional<double> windowScale, textScale;
  };
  // Text scale is UnscaledDPI over 96 × 1024: 147456 / 98304 = 1.5 in the first case and 1.0 in
  // the second. The third case has DPI but no window scale, and it expects no text scale either.
  // In the last case, 5 is 5/1024 of a dpi, so the window scale stands but the text scale is
  // dropped.
  const Case cases[]{
      {"text at 150%",
       PropertyBytes()
           .integer("Gdk/WindowScalingFactor", 1)
           .integer("Gdk/UnscaledDPI", 144 * 1024)
           .integer("Xft/DPI", 144 * 1024),
       1.0, 1.5},
      {"the window at 200%",
       PropertyBytes()
           .integer("Gdk/WindowScalingFactor", 2)
           .integer("Gdk/UnscaledDPI", 96 * 1024)
           .integer("Xft/DPI", 192 * 1024),
       2.0, 1.0},
      {"a desktop that gives no window scale",
       PropertyBytes().integer("Gdk/UnscaledDPI", 144 * 1024).integer("Xft/DPI", 144 * 1024),
       std::nullopt, std::nullopt},
      {"a window scale of 0", PropertyBytes().integer("Gdk/WindowScalingFactor", 0), std::nullopt,
       std::nullopt},
      {"an absurd text dpi",
       PropertyBytes().integer("Gdk/WindowScalingFactor", 1).integer("Gdk/UnscaledDPI", 5), 1.0,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const XSettings settings = settingsOf(c.property);
    EXPECT_EQ(windowScaleIn(settings), c.windowScale) << c.what;
    EXPECT_EQ(preferencesIn(settings).textScale, c.textScale) << c.what;
  }
}

// Each setting either has a name that no reading uses or has the wrong type. Net/ThemeName is an
// integer and Gtk/EnableAnimations is text, so every reading stays at its default.
TEST(XSettingsReading, SaysNothingOfWhatItDoesNotKnow) {
  const XSettings settings = settingsOf(PropertyBytes()
                                            .text("Gtk/FontName", "Cantarell 11")
                                            .integer("Xft/Antialias", 1)
                                            .integer("Net/ThemeName", 3)
                                            .text("Gtk/EnableAnimations", "0"));
  EXPECT_EQ(preferencesIn(settings), PreferenceReading{});
  EXPECT_EQ(windowScaleIn(settings), std::nullopt);
  EXPECT_EQ(cursorThemeIn(settings), CursorTheme{});
}

// An empty theme name together with a size of -1 reads the same as having no cursor settings at
// all.
TEST(XSettingsReading, ReadsThePointersThemeAndSize) {
  const CursorTheme theme = cursorThemeIn(settingsOf(
      PropertyBytes().text("Gtk/CursorThemeName", "Adwaita").integer("Gtk/CursorThemeSize", 48)));
  EXPECT_EQ(theme, (CursorTheme{.name = "Adwaita", .size = 48}));
  EXPECT_EQ(
      cursorThemeIn(settingsOf(
          PropertyBytes().text("Gtk/CursorThemeName", "").integer("Gtk/CursorThemeSize", -1))),
      CursorTheme{});
}

}  // namespace
}  // namespace brindel::sdl
