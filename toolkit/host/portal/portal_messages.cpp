/*
 * Turns the settings portal's D-Bus messages into PortalSettings. A ReadAll reply is a dictionary
 * of namespaces, each holding a dictionary of keys to variants. forEachEntry walks each dictionary
 * level, addNamespace reads a namespace's name and then its keys, and valueAt unwraps a variant
 * and widens its basic value into a SettingValue. A SettingChanged signal is read argument by
 * argument in the same way. Any part of the wrong shape is skipped rather than failing the whole
 * message.
 */
#include "portal/portal_messages.hpp"

#include <limits>
#include <string>

namespace brindel::sdl {

namespace {

// Values come wrapped in one variant or, from some versions of the portal, in a variant within a
// variant; deeper than this is not a setting.
constexpr int mostNesting = 4;

// Each variant layer recurses with nesting one higher. A value under up to four variants is
// reached; a fifth variant met at nesting 4 gives nullopt.
std::optional<SettingValue> valueAt(DBusMessageIter& iter, int nesting = 0) {
  const int type = dbus_message_iter_get_arg_type(&iter);
  if (type == DBUS_TYPE_VARIANT) {
    if (nesting == mostNesting) return std::nullopt;
    DBusMessageIter inner;
    dbus_message_iter_recurse(&iter, &inner);
    return valueAt(inner, nesting + 1);
  }
  // Arrays, structs and dictionaries are not settings, so they give nullopt here before any basic
  // read.
  if (!dbus_type_is_basic(type)) return std::nullopt;
  DBusBasicValue value{};
  dbus_message_iter_get_basic(&iter, &value);
  switch (type) {
    case DBUS_TYPE_BOOLEAN:
      return SettingValue{value.bool_val != 0};
    case DBUS_TYPE_BYTE:
      return SettingValue{std::int64_t{value.byt}};
    case DBUS_TYPE_INT16:
      return SettingValue{std::int64_t{value.i16}};
    case DBUS_TYPE_UINT16:
      return SettingValue{std::int64_t{value.u16}};
    case DBUS_TYPE_INT32:
      return SettingValue{std::int64_t{value.i32}};
    case DBUS_TYPE_UINT32:
      return SettingValue{std::int64_t{value.u32}};
    case DBUS_TYPE_INT64:
      return SettingValue{std::int64_t{value.i64}};
    case DBUS_TYPE_UINT64:
      // A value above the int64 range, such as 2^63, is dropped rather than wrapped to a negative
      // number.
      if (value.u64 > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
      return SettingValue{static_cast<std::int64_t>(value.u64)};
    case DBUS_TYPE_DOUBLE:
      return SettingValue{value.dbl};
    case DBUS_TYPE_STRING:
      return SettingValue{std::string(value.str)};
    // Object paths, signatures and descriptors are basic types, but no preference uses them.
    default:
      return std::nullopt;
  }
}

std::optional<std::string> stringAt(DBusMessageIter& iter) {
  if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) return std::nullopt;
  const char* text = nullptr;
  dbus_message_iter_get_basic(&iter, &text);
  return std::string(text);
}

// Calls `entry` with an iterator at the key of each of the dictionary's entries.
template <class Entry>
void forEachEntry(DBusMessageIter& dictionary, Entry entry) {
  if (dbus_message_iter_get_arg_type(&dictionary) != DBUS_TYPE_ARRAY) return;
  DBusMessageIter entries;
  dbus_message_iter_recurse(&dictionary, &entries);
  for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entries)) {
    DBusMessageIter keyAndValue;
    dbus_message_iter_recurse(&entries, &keyAndValue);
    entry(keyAndValue);
  }
}

// At a namespace's entry: its name, then its a{sv}.
void addNamespace(DBusMessageIter& entry, PortalSettings& settings) {
  const std::optional<std::string> space = stringAt(entry);
  // A namespace name with nothing after it adds no settings.
  if (!space || !dbus_message_iter_next(&entry)) return;
  forEachEntry(entry, [&](DBusMessageIter& setting) {
    std::optional<std::string> key = stringAt(setting);
    // A key repeated in one namespace keeps its last value, since the map entry is overwritten.
    if (!key || !dbus_message_iter_next(&setting)) return;
    if (std::optional<SettingValue> value = valueAt(setting))
      settings[{*space, std::move(*key)}] = std::move(*value);
  });
}

}  // namespace

PortalSettings settingsInReadAllReply(DBusMessage* reply) {
  PortalSettings settings;
  DBusMessageIter iter;
  // A reply with no arguments gives empty settings.
  if (!dbus_message_iter_init(reply, &iter)) return settings;
  forEachEntry(iter, [&](DBusMessageIter& entry) { addNamespace(entry, settings); });
  return settings;
}

std::optional<ChangedSetting> settingInSignal(DBusMessage* signal) {
  DBusMessageIter iter;
  if (!dbus_message_iter_init(signal, &iter)) return std::nullopt;
  std::optional<std::string> space = stringAt(iter);
  if (!space || !dbus_message_iter_next(&iter)) return std::nullopt;
  std::optional<std::string> key = stringAt(iter);
  if (!key || !dbus_message_iter_next(&iter)) return std::nullopt;
  if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT) return std::nullopt;
  // The name is returned even when valueAt gives nullopt, so the caller can drop its old value for
  // that key.
  return ChangedSetting{{std::move(*space), std::move(*key)}, valueAt(iter)};
}

}  // namespace brindel::sdl
