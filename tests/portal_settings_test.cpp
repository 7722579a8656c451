// What the settings portal's values mean as preferences, and how its messages are read: replies
// and signals are built here with libdbus as the portal would send them, with no bus.
#include "portal/portal_settings.hpp"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <string>

#include "portal/portal_messages.hpp"

namespace brindel::sdl {
namespace {

// Settings namespaces as the portal names them: the first is the portal's standard appearance
// namespace, the other three are GNOME's, and the cases below show the standard keys winning over
// GNOME's when both are given.
constexpr char appearance[] = "org.freedesktop.appearance";
constexpr char interface[] = "org.gnome.desktop.interface";
constexpr char a11y[] = "org.gnome.desktop.a11y.interface";
constexpr char mouse[] = "org.gnome.desktop.peripherals.mouse";

using Setting = std::pair<PortalSettings::key_type, SettingValue>;

// Builds the settings through their range constructor, so that each case reads as a plain list of
// setting(...) calls.
PortalSettings settingsOf(std::initializer_list<Setting> settings) {
  return PortalSettings(settings.begin(), settings.end());
}

// The key is the pair of namespace and key name, which is how PortalSettings looks a setting up.
Setting setting(const char* space, const char* key, SettingValue value) {
  return {{space, key}, std::move(value)};
}

// A reading that says `value` of one preference and nothing else.
template <class T, class V>
PreferenceReading saying(std::optional<T> PreferenceReading::*preference, V value) {
  // A default reading leaves every preference empty, so only the member named by the pointer holds
  // a value; T(value) turns, say, 250 into Milliseconds{250} or 1.5 into the double kept for text
  // scale.
  PreferenceReading reading;
  reading.*preference = T(value);
  return reading;
}

// Standard appearance keys decide when they hold a preference, and GNOME's keys decide otherwise:
// reduced-motion 1 beats animations on, but reduced-motion 0 leaves enable-animations true to give
// reduceMotion false.
TEST(PortalSettings, EachPreferenceFromItsKeysTheStandardOnesFirst) {
  using I = std::int64_t;
  struct Case {
    const char* what;
    PortalSettings settings;
    PreferenceReading expected;
  };
  // The cases expecting an empty reading check that a value out of range (a scale of 40), of the
  // wrong type (the scale as a string), of no time, unknown, or under another namespace is dropped
  // rather than guessed at.
  const Case cases[] = {
      {"nothing said", {}, PreferenceReading{}},
      {"animations off", settingsOf({setting(interface, "enable-animations", false)}),
       saying(&PreferenceReading::reduceMotion, true)},
      {"animations on", settingsOf({setting(interface, "enable-animations", true)}),
       saying(&PreferenceReading::reduceMotion, false)},
      {"reduced motion over animations on",
       settingsOf({setting(appearance, "reduced-motion", I{1}),
                   setting(interface, "enable-animations", true)}),
       saying(&PreferenceReading::reduceMotion, true)},
      {"no motion preference leaves GNOME's",
       settingsOf({setting(appearance, "reduced-motion", I{0}),
                   setting(interface, "enable-animations", true)}),
       saying(&PreferenceReading::reduceMotion, false)},
      {"text scaled", settingsOf({setting(interface, "text-scaling-factor", 1.5)}),
       saying(&PreferenceReading::textScale, 1.5)},
      {"text scale written as an integer",
       settingsOf({setting(interface, "text-scaling-factor", I{2})}),
       saying(&PreferenceReading::textScale, 2.0)},
      {"text scale out of GNOME's range",
       settingsOf({setting(interface, "text-scaling-factor", 40.0)}), PreferenceReading{}},
      {"text scale not a number",
       settingsOf({setting(interface, "text-scaling-factor", std::string("1.5"))}),
       PreferenceReading{}},
      {"high contrast switched on", settingsOf({setting(a11y, "high-contrast", true)}),
       saying(&PreferenceReading::highContrast, true)},
      {"high contrast switched off", settingsOf({setting(a11y, "high-contrast", false)}),
       saying(&PreferenceReading::highContrast, false)},
      {"a high-contrast theme without the switch",
       settingsOf({setting(a11y, "high-contrast", false),
                   setting(interface, "gtk-theme", std::string("HighContrastInverse"))}),
       saying(&PreferenceReading::highContrast, true)},
      {"an ordinary theme", settingsOf({setting(interface, "gtk-theme", std::string("Adwaita"))}),
       saying(&PreferenceReading::highContrast, false)},
      {"the standard higher contrast", settingsOf({setting(appearance, "contrast", I{1})}),
       saying(&PreferenceReading::highContrast, true)},
      {"prefers dark", settingsOf({setting(appearance, "color-scheme", I{1})}),
       saying(&PreferenceReading::prefersDark, true)},
      {"prefers light over GNOME's dark",
       settingsOf({setting(appearance, "color-scheme", I{2}),
                   setting(interface, "color-scheme", std::string("prefer-dark"))}),
       saying(&PreferenceReading::prefersDark, false)},
      {"no scheme preference leaves GNOME's",
       settingsOf({setting(appearance, "color-scheme", I{0}),
                   setting(interface, "color-scheme", std::string("prefer-dark"))}),
       saying(&PreferenceReading::prefersDark, true)},
      {"GNOME's default scheme",
       settingsOf({setting(interface, "color-scheme", std::string("default"))}),
       PreferenceReading{}},
      {"an unknown scheme", settingsOf({setting(appearance, "color-scheme", I{7})}), {}},
      {"double click", settingsOf({setting(mouse, "double-click", I{250})}),
       saying(&PreferenceReading::doubleClickTime, Milliseconds{250})},
      {"double click of no time", settingsOf({setting(mouse, "double-click", I{0})}), {}},
      {"a key in another namespace", settingsOf({setting(appearance, "enable-animations", false)}),
       PreferenceReading{}},
  };
  // The whole reading is compared, so a preference set that the case did not ask for fails too.
  for (const Case& c : cases) EXPECT_EQ(readingOf(c.settings), c.expected) << c.what;
}

// Appends a variant holding `value` of D-Bus type `type`, wrapped in `extraWrappings` more.
template <class T>
void appendVariant(DBusMessageIter& to, int type, const T& value, int extraWrappings = 0) {
  // A one-character type code followed by its terminator forms the signature of a variant that
  // holds the value itself.
  const char signature[] = {static_cast<char>(type), '\0'};
  DBusMessageIter variant;
  // A variant that wraps another variant has the signature "v"; with extraWrappings 2 a uint32
  // sits inside three variants in all, and only the innermost one is opened with "u".
  ASSERT_TRUE(dbus_message_iter_open_container(&to, DBUS_TYPE_VARIANT,
                                               extraWrappings > 0 ? "v" : signature, &variant));
  if (extraWrappings > 0)
    appendVariant(variant, type, value, extraWrappings - 1);
  else
    ASSERT_TRUE(dbus_message_iter_append_basic(&variant, type, &value));
  // The variant must be closed before the parent iterator takes anything else.
  ASSERT_TRUE(dbus_message_iter_close_container(&to, &variant));
}

// Owns one message and unrefs it once; copying is deleted so that two copies never unref the same
// message.
struct Message {
  Message() : message(dbus_message_new(DBUS_MESSAGE_TYPE_METHOD_RETURN)) {}
  ~Message() { dbus_message_unref(message); }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  DBusMessage* message;
};

// The signature is the element type, so "{sa{sv}}" makes the array a{sa{sv}}: namespaces, each a
// dictionary of keys to variants.
void openDictionary(DBusMessageIter& to, const char* signature, DBusMessageIter& dictionary) {
  ASSERT_TRUE(dbus_message_iter_open_container(&to, DBUS_TYPE_ARRAY, signature, &dictionary));
}

// libdbus reads a string argument through a pointer to the char pointer, so the address of `text`
// is passed.
void appendString(DBusMessageIter& to, const char* text) {
  ASSERT_TRUE(dbus_message_iter_append_basic(&to, DBUS_TYPE_STRING, &text));
}

// One namespace with six keys: values wrapped in extra variants come out unwrapped, and the uint32
// comes back as int64 1. The uint64 that does not fit and the boolean nested ten variants deep are
// both left out.
TEST(PortalMessages, AReadAllReplyGivesEveryValueOfAKnownTypeUnwrappedFromItsVariants) {
  Message reply;
  DBusMessageIter args, spaces, space, keys, entry;
  dbus_message_iter_init_append(reply.message, &args);
  openDictionary(args, "{sa{sv}}", spaces);
  ASSERT_TRUE(dbus_message_iter_open_container(&spaces, DBUS_TYPE_DICT_ENTRY, nullptr, &space));
  appendString(space, interface);
  openDictionary(space, "{sv}", keys);
  // One `entry` iterator serves every key; it can be reused because each entry is closed before
  // the next one opens.
  auto add = [&](const char* key, auto append) {
    ASSERT_TRUE(dbus_message_iter_open_container(&keys, DBUS_TYPE_DICT_ENTRY, nullptr, &entry));
    appendString(entry, key);
    append(entry);
    ASSERT_TRUE(dbus_message_iter_close_container(&keys, &entry));
  };
  const dbus_bool_t no = FALSE;
  const double scale = 1.25;
  const dbus_uint32_t dark = 1;
  const char* theme = "HighContrast";
  // All bits set: the largest uint64, which is past the range of int64.
  const dbus_uint64_t huge = ~dbus_uint64_t{0};
  add("enable-animations", [&](DBusMessageIter& e) { appendVariant(e, DBUS_TYPE_BOOLEAN, no); });
  add("text-scaling-factor",
      [&](DBusMessageIter& e) { appendVariant(e, DBUS_TYPE_DOUBLE, scale, 1); });
  add("scheme", [&](DBusMessageIter& e) { appendVariant(e, DBUS_TYPE_UINT32, dark, 2); });
  add("gtk-theme", [&](DBusMessageIter& e) { appendVariant(e, DBUS_TYPE_STRING, theme); });
  add("too-large", [&](DBusMessageIter& e) { appendVariant(e, DBUS_TYPE_UINT64, huge); });
  add("nested-too-deep", [&](DBusMessageIter& e) { appendVariant(e, DBUS_TYPE_BOOLEAN, no, 9); });
  // Containers close from the innermost out, each through the iterator that opened it.
  ASSERT_TRUE(dbus_message_iter_close_container(&space, &keys));
  ASSERT_TRUE(dbus_message_iter_close_container(&spaces, &space));
  ASSERT_TRUE(dbus_message_iter_close_container(&args, &spaces));

  const PortalSettings expected = settingsOf({
      setting(interface, "enable-animations", false),
      setting(interface, "text-scaling-factor", 1.25),
      setting(interface, "scheme", std::int64_t{1}),
      setting(interface, "gtk-theme", std::string("HighContrast")),
  });
  EXPECT_EQ(settingsInReadAllReply(reply.message), expected);
}

// A reply with no arguments, and a reply whose only argument is a string that merely reads like
// the expected signature, both give no settings, so the reader goes by the argument's type and not
// by its text.
TEST(PortalMessages, AReplyOfAnotherShapeGivesNothing) {
  Message empty;
  EXPECT_TRUE(settingsInReadAllReply(empty.message).empty());
  Message wrong;
  DBusMessageIter args;
  dbus_message_iter_init_append(wrong.message, &args);
  appendString(args, "a{sa{sv}}");
  EXPECT_TRUE(settingsInReadAllReply(wrong.message).empty());
}

// A changed-setting signal carries namespace, key and a variant. wellFormed says whether a
// ChangedSetting comes back at all. value is empty when the shape is right but the variant's type
// is not one that is kept.
TEST(PortalMessages, ASignalGivesItsSettingOrNothing) {
  // A double, so the variant holds DBUS_TYPE_DOUBLE and reads back as 2.0.
  const double scale = 2;
  // Held as char pointers, because append_basic reads strings and object paths through a pointer
  // to the pointer.
  const char* text = "x";
  const char* root = "/";
  struct Case {
    const char* what;
    bool wellFormed;
    std::function<void(DBusMessageIter&)> build;
    std::optional<SettingValue> value;
  };
  const Case cases[] = {
      {"a value in a variant", true,
       [&](DBusMessageIter& a) {
         appendString(a, interface);
         appendString(a, "text-scaling-factor");
         appendVariant(a, DBUS_TYPE_DOUBLE, scale);
       },
       SettingValue{2.0}},
      {"a value of a type not kept", true,
       [&](DBusMessageIter& a) {
         appendString(a, interface);
         appendString(a, "text-scaling-factor");
         appendVariant(a, DBUS_TYPE_OBJECT_PATH, root);
       },
       std::nullopt},
      {"no value", false,
       [&](DBusMessageIter& a) {
         appendString(a, interface);
         appendString(a, "text-scaling-factor");
       },
       std::nullopt},
      {"a value not in a variant", false,
       [&](DBusMessageIter& a) {
         appendString(a, interface);
         appendString(a, "text-scaling-factor");
         appendString(a, text);
       },
       std::nullopt},
  };
  // Each case builds a fresh message, so no argument left over from an earlier case reaches the
  // reader.
  for (const Case& c : cases) {
    Message signal;
    DBusMessageIter args;
    dbus_message_iter_init_append(signal.message, &args);
    c.build(args);
    const std::optional<ChangedSetting> changed = settingInSignal(signal.message);
    ASSERT_EQ(changed.has_value(), c.wellFormed) << c.what;
    // A malformed signal has nothing more to compare, and skipping it avoids dereferencing an
    // empty optional.
    if (!changed) continue;
    EXPECT_EQ(changed->name, (PortalSettings::key_type{interface, "text-scaling-factor"}))
        << c.what;
    EXPECT_EQ(changed->value, c.value) << c.what;
  }
}

}  // namespace
}  // namespace brindel::sdl
