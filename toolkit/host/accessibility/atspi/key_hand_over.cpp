#include "accessibility/atspi/key_hand_over.hpp"

namespace brindel::atk {

namespace {

// Far below a second, which a key's echo must not wait; far above the few milliseconds a
// registry and a screen reader take on a busy machine.
constexpr gint answerTimeoutMs = 100;

constexpr const char* registryName = "org.a11y.atspi.Registry";

// AT-SPI's device event: a key press (0) or release (1), keysym, hardware code, modifiers,
// time, the string, and whether that string is text.
GVariant* deviceEventOf(const SnoopedKey& key) {
  const gunichar first = g_utf8_get_char_validated(key.text.c_str(), -1);
  const bool isText = first != static_cast<gunichar>(-1) && first != static_cast<gunichar>(-2) &&
                      first > 0 && g_unichar_isprint(first) && key.text.size() <= 4;
  return g_variant_new("((uiiiisb))", key.press ? 0U : 1U, static_cast<gint32>(key.keysym),
                       static_cast<gint32>(key.keycode), static_cast<gint32>(key.modifiers),
                       static_cast<gint32>(key.time), key.text.c_str(), isText);
}

}  // namespace

KeyHandOver::KeyHandOver() = default;

KeyHandOver::~KeyHandOver() { use(nullptr); }

void KeyHandOver::use(GDBusConnection* bus) {
  if (asking_ != nullptr) g_cancellable_cancel(asking_);
  if (waiting_ != nullptr) {
    g_cancellable_cancel(waiting_);
    g_object_unref(waiting_);
    waiting_ = nullptr;
  }
  bus_ = bus;
}

// What became of one hand-over: filled in by its callback, which GDBus always calls, with an
// answer, an error, or a cancellation.
struct KeyHandOver::Answer {
  bool done = false;
  bool consumed = false;
  bool timedOut = false;
};

bool KeyHandOver::handOver(const SnoopedKey& key) {
  if (bus_ == nullptr || waiting_ != nullptr) return false;
  Answer answer;
  GCancellable* asking = g_cancellable_new();
  asking_ = asking;
  g_dbus_connection_call(
      bus_, registryName, "/org/a11y/atspi/registry/deviceeventcontroller",
      "org.a11y.atspi.DeviceEventController", "NotifyListenersSync", deviceEventOf(key),
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, answerTimeoutMs, asking,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* answer = static_cast<Answer*>(data);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        answer->done = true;
        if (reply != nullptr) {
          gboolean consumed = FALSE;
          g_variant_get(reply, "(b)", &consumed);
          answer->consumed = consumed != FALSE;
          g_variant_unref(reply);
        }
        answer->timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        if (error != nullptr) g_error_free(error);
      },
      &answer);
  // The program waits for the answer, as a toolkit's key snooper does, and answers meanwhile:
  // a screen reader deciding whether to take a key may ask the program about its focus, and a
  // program that did not answer would cost every such key the whole wait. Everything that runs
  // meanwhile runs from GLib's main context, as it would in the host's loop; the bridge may even
  // stop, which cancels the call.
  while (!answer.done) g_main_context_iteration(nullptr, TRUE);
  if (asking_ == asking) asking_ = nullptr;
  g_object_unref(asking);
  if (answer.timedOut && bus_ != nullptr) waitForAnswer();
  return answer.consumed;
}

// The registry, or the bus before it, is stuck: one call with no time limit tells when it is
// back, whatever its answer; until then no key waits on it.
void KeyHandOver::waitForAnswer() {
  waiting_ = g_cancellable_new();
  g_dbus_connection_call(
      bus_, registryName, "/org/a11y/atspi/registry", "org.freedesktop.DBus.Peer", "Ping", nullptr,
      nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, waiting_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) g_variant_unref(reply);
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error != nullptr) g_error_free(error);
        // Cancelled: the hand-over is gone or follows another bus, and says so itself.
        if (cancelled) return;
        auto* self = static_cast<KeyHandOver*>(data);
        g_object_unref(self->waiting_);
        self->waiting_ = nullptr;
      },
      this);
}

}  // namespace brindel::atk
