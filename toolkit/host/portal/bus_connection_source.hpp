#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <vector>

#include "wait/event_wait.hpp"

namespace brindel::sdl {

// Services a libdbus connection from the host's wait: its descriptors are polled beside the
// window's, its earliest timeout limits the sleep, and what arrived is dispatched on the UI thread.
// With no timeout armed (none is while no call awaits its reply) it never wakes the loop itself.
// The connection must outlive this.
class BusConnectionSource final : public WaitSource {
 public:
  explicit BusConnectionSource(DBusConnection* connection);
  ~BusConnectionSource();
  BusConnectionSource(const BusConnectionSource&) = delete;
  BusConnectionSource& operator=(const BusConnectionSource&) = delete;

  void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) override;
  void dispatch(std::span<const pollfd> fds) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct ArmedTimeout {
    DBusTimeout* timeout;
    Clock::time_point due;
  };

  static dbus_bool_t addWatch(DBusWatch* watch, void* self);
  static void removeWatch(DBusWatch* watch, void* self);
  static void toggleWatch(DBusWatch* watch, void* self);
  static dbus_bool_t addTimeout(DBusTimeout* timeout, void* self);
  static void removeTimeout(DBusTimeout* timeout, void* self);
  static void toggleTimeout(DBusTimeout* timeout, void* self);

  bool watching(DBusWatch* watch) const;
  void handleReadyWatches(std::span<const pollfd> fds);
  void handleDueTimeouts();

  DBusConnection* connection_;
  std::vector<DBusWatch*> watches_;
  // The watches prepare polled, in the order of their descriptors.
  std::vector<DBusWatch*> polled_;
  std::vector<ArmedTimeout> timeouts_;
};

}  // namespace brindel::sdl
