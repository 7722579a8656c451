#pragma once

#include <gio/gio.h>

#include "accessibility/atspi/atk_bridge.hpp"

namespace brindel::atk {

// Keys handed to the screen readers' key listeners through the accessibility registry's device
// event controller before the program acts on them, as ATK's bridge hands over a toolkit's key
// snoopers' keys. The program waits for the answer, whether a listener took the key; a registry
// that does not answer promptly costs one short wait, not one per key: keys go straight to the
// program until the registry answers again.
class KeyHandOver {
 public:
  KeyHandOver();
  ~KeyHandOver();
  KeyHandOver(const KeyHandOver&) = delete;
  KeyHandOver& operator=(const KeyHandOver&) = delete;

  // The accessibility bus the registry is on, not owned; nullptr while there is none.
  void use(GDBusConnection* bus);
  // True when a screen reader took (consumed) the key for itself.
  bool handOver(const SnoopedKey& key);

 private:
  struct Answer;
  void waitForAnswer();

  GDBusConnection* bus_ = nullptr;
  GCancellable* asking_ = nullptr;   // the hand-over under way, not owned
  GCancellable* waiting_ = nullptr;  // set while the registry has not answered
};

}  // namespace brindel::atk
