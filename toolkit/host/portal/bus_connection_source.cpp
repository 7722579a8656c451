#include "portal/bus_connection_source.hpp"

#include <algorithm>
#include <utility>

namespace brindel::sdl {

namespace {

short pollEventsOf(DBusWatch* watch) {
  const unsigned flags = dbus_watch_get_flags(watch);
  return static_cast<short>(((flags & DBUS_WATCH_READABLE) != 0 ? POLLIN : 0) |
                            ((flags & DBUS_WATCH_WRITABLE) != 0 ? POLLOUT : 0));
}

unsigned watchFlagsOf(short revents) {
  unsigned flags = 0;
  if ((revents & POLLIN) != 0) flags |= DBUS_WATCH_READABLE;
  if ((revents & POLLOUT) != 0) flags |= DBUS_WATCH_WRITABLE;
  if ((revents & POLLERR) != 0) flags |= DBUS_WATCH_ERROR;
  if ((revents & POLLHUP) != 0) flags |= DBUS_WATCH_HANGUP;
  return flags;
}

BusConnectionSource& sourceOf(void* self) { return *static_cast<BusConnectionSource*>(self); }

}  // namespace

BusConnectionSource::BusConnectionSource(DBusConnection* connection) : connection_(connection) {
  // Both fail only where memory runs out; the connection is then serviced as far as it got.
  (void)dbus_connection_set_watch_functions(connection_, addWatch, removeWatch, toggleWatch, this,
                                            nullptr);
  (void)dbus_connection_set_timeout_functions(connection_, addTimeout, removeTimeout, toggleTimeout,
                                              this, nullptr);
}

BusConnectionSource::~BusConnectionSource() {
  (void)dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
  (void)dbus_connection_set_timeout_functions(connection_, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
}

dbus_bool_t BusConnectionSource::addWatch(DBusWatch* watch, void* self) {
  sourceOf(self).watches_.push_back(watch);
  return TRUE;
}

void BusConnectionSource::removeWatch(DBusWatch* watch, void* self) {
  std::erase(sourceOf(self).watches_, watch);
}

// Whether a watch is enabled is read at each prepare.
void BusConnectionSource::toggleWatch(DBusWatch*, void*) {}

dbus_bool_t BusConnectionSource::addTimeout(DBusTimeout* timeout, void* self) {
  const auto interval = std::chrono::milliseconds(dbus_timeout_get_interval(timeout));
  sourceOf(self).timeouts_.push_back({timeout, Clock::now() + interval});
  return TRUE;
}

void BusConnectionSource::removeTimeout(DBusTimeout* timeout, void* self) {
  std::erase_if(sourceOf(self).timeouts_,
                [timeout](const ArmedTimeout& armed) { return armed.timeout == timeout; });
}

// A timeout enabled again counts its interval from then, as libdbus expects.
void BusConnectionSource::toggleTimeout(DBusTimeout* timeout, void* self) {
  for (ArmedTimeout& armed : sourceOf(self).timeouts_) {
    if (armed.timeout == timeout)
      armed.due = Clock::now() + std::chrono::milliseconds(dbus_timeout_get_interval(timeout));
  }
}

void BusConnectionSource::prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) {
  polled_.clear();
  for (DBusWatch* watch : watches_) {
    if (!dbus_watch_get_enabled(watch)) continue;
    fds.push_back({dbus_watch_get_unix_fd(watch), pollEventsOf(watch), 0});
    polled_.push_back(watch);
  }
  const Clock::time_point now = Clock::now();
  for (const ArmedTimeout& armed : timeouts_) {
    if (!dbus_timeout_get_enabled(armed.timeout)) continue;
    const Milliseconds left =
        std::max(Milliseconds{0}, std::chrono::ceil<Milliseconds>(armed.due - now));
    if (!limit || left < *limit) limit = left;
  }
  // Messages already read, by a call that wrote, are not on the descriptor any more.
  if (dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS)
    limit = Milliseconds{0};
}

void BusConnectionSource::dispatch(std::span<const pollfd> fds) {
  handleReadyWatches(fds);
  handleDueTimeouts();
  while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
}

bool BusConnectionSource::watching(DBusWatch* watch) const {
  return std::ranges::find(watches_, watch) != watches_.end();
}

// Handling one watch may remove others (a connection that closes), so each is looked up again
// before it is handled.
void BusConnectionSource::handleReadyWatches(std::span<const pollfd> fds) {
  std::vector<std::pair<DBusWatch*, unsigned>> ready;
  for (std::size_t i = 0; i < fds.size() && i < polled_.size(); ++i) {
    if (fds[i].revents != 0) ready.emplace_back(polled_[i], watchFlagsOf(fds[i].revents));
  }
  for (const auto& [watch, flags] : ready) {
    if (watching(watch)) (void)dbus_watch_handle(watch, flags);
  }
}

// A timeout fires again after its interval until libdbus removes or disables it; handling one
// may remove any, so the due ones are collected first.
void BusConnectionSource::handleDueTimeouts() {
  const Clock::time_point now = Clock::now();
  std::vector<DBusTimeout*> due;
  for (ArmedTimeout& armed : timeouts_) {
    if (!dbus_timeout_get_enabled(armed.timeout) || armed.due > now) continue;
    due.push_back(armed.timeout);
    armed.due = now + std::chrono::milliseconds(dbus_timeout_get_interval(armed.timeout));
  }
  for (DBusTimeout* timeout : due) {
    if (std::ranges::any_of(
            timeouts_, [timeout](const ArmedTimeout& armed) { return armed.timeout == timeout; }))
      (void)dbus_timeout_handle(timeout);
  }
}

}  // namespace brindel::sdl
