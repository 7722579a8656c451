#pragma once

#include <brindel/semantics.hpp>
#include <functional>
#include <memory>
#include <string>

namespace brindel::atk {

// A key as the toolkit received it, for a screen reader's key listeners, in X's terms.
struct SnoopedKey {
  bool press = true;
  unsigned modifiers = 0;  // X's modifier mask
  unsigned keysym = 0;
  unsigned keycode = 0;
  unsigned time = 0;
  std::string text;
};

// The program's side of AT-SPI, the Linux desktop's accessibility, through ATK objects and
// ATK's bridge: every object lives on the UI thread, and everything here runs on it, from the
// host's loop or from GLib's main context, which the host's wait services.
class AtkBridge {
 public:
  struct Host {
    // Where a screen reader's requests go; the host hands them to the frame loop at its input
    // step, so that no widget code runs inside a D-Bus callback.
    SemanticsActionQueue* requests = nullptr;
    // Where the window is and how dense, for the extents a screen reader asks for.
    std::function<WindowPlacement()> placement;
    // Once the bridge is on the accessibility bus: semantics are wanted from then on.
    std::function<void()> ready;
  };

  explicit AtkBridge(Host host);
  ~AtkBridge();
  AtkBridge(const AtkBridge&) = delete;
  AtkBridge& operator=(const AtkBridge&) = delete;

  // Looks for the accessibility bus without blocking, and starts the bridge once it answers,
  // and again whenever the bus or its registry comes back; with no bus, or one that does not
  // answer in time, the program goes on without.
  void start();
  bool started() const;
  // What a frame changed: objects follow the tree, and a screen reader hears of the changes.
  void update(const SemanticsUpdate& update);
  void windowFocused(bool focused);
  // True when a screen reader's key listener consumed the key (one of its commands).
  bool snoop(const SnoopedKey& key);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace brindel::atk
