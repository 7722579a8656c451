// The libdbus connection's servicing as the host's wait does it, on a listener that takes the
// connection and never answers: the call's timeout limits the sleep, fires when due, and leaves
// nothing to wake for once the call has failed.
#include "portal/bus_connection_source.hpp"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace brindel::sdl {
namespace {

constexpr int callTimeout = 200;

// A socket that takes connections and never reads them.
class SilentListener {
 public:
  SilentListener() {
    char folder[] = "/tmp/silent-listener-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    folder_ = folder;
    path_ = folder_ + "/bus";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 4) != 0)
      std::abort();
  }
  ~SilentListener() {
    close(fd_);
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
};

TEST(BusConnectionSource, ACallsTimeoutLimitsTheSleepAndFiresOnce) {
  SilentListener listener;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(listener.address().c_str(), &error);
  ASSERT_NE(connection, nullptr) << error.message;
  {
    BusConnectionSource source(connection);
    DBusMessage* call =
        dbus_message_new_method_call("org.example.Nobody", "/", "org.example.Nobody", "Answer");
    DBusPendingCall* pending = nullptr;
    ASSERT_TRUE(dbus_connection_send_with_reply(connection, call, &pending, callTimeout));
    dbus_message_unref(call);
    ASSERT_NE(pending, nullptr);

    // Each turn as the wait takes it: prepare, poll for the limit, dispatch.
    auto turn = [&source](std::optional<Milliseconds>& limit) {
      std::vector<pollfd> fds;
      limit.reset();
      source.prepare(fds, limit);
      const int timeout = limit ? static_cast<int>(limit->count()) : 2 * callTimeout;
      ASSERT_GE(poll(fds.data(), fds.size(), timeout), 0);
      source.dispatch(fds);
    };
    std::optional<Milliseconds> limit;
    int turns = 0;
    while (!dbus_pending_call_get_completed(pending) && turns < 100) {
      turn(limit);
      ++turns;
      ASSERT_TRUE(limit.has_value()) << "a call awaiting its answer left the sleep unlimited";
      EXPECT_LE(limit->count(), callTimeout);
    }
    ASSERT_TRUE(dbus_pending_call_get_completed(pending));
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(dbus_message_is_error(reply, DBUS_ERROR_NO_REPLY));
    dbus_message_unref(reply);
    dbus_pending_call_unref(pending);

    std::vector<pollfd> fds;
    limit.reset();
    source.prepare(fds, limit);
    EXPECT_FALSE(limit.has_value()) << "the timeout of a call that has failed still wakes the loop";
  }
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

}  // namespace
}  // namespace brindel::sdl
