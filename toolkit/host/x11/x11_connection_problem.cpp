// Xlib says only that a connection failed, so the host asks the server itself, as the X protocol's
// connection setup does: a client that sends no authorisation learns the server's reason for
// refusing it, or that it would let it in. A server that refused the program's own cookie as a
// wrong one names the missing one instead; either way, the cause is the authorisation.
#include "x11/x11_connection_problem.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace brindel::sdl {

namespace {

constexpr int firstTcpPort = 6000;

// A socket to `address`, or -1 with errno saying why not. Its reads give up after a second, as a
// server that stopped would never answer.
int connectTo(const sockaddr* address, socklen_t length) {
  const int s = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const timeval patience{1, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (connect(s, address, length) == 0) return s;
  const int error = errno;
  close(s);
  errno = error;
  return -1;
}

// This machine's socket for display `number`: the abstract one X's client library tries first,
// then the file.
int connectToLocal(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const std::size_t at : {1, 0}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + at, path.c_str(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
    const int s = connectTo(reinterpret_cast<const sockaddr*>(&address), length);
    if (s >= 0 || errno == EMFILE || errno == ENFILE) return s;
  }
  return -1;
}

// A socket connected to the server, or -1 with errno saying why not. DISPLAY is
// [host]:number[.screen]; no host, or "unix", is this machine's socket for the number.
int connectToServer(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  const std::string host = display.substr(0, colon);
  const int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") return connectToLocal(number);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(firstTcpPort + number);
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
    errno = EHOSTUNREACH;
    return -1;
  }
  const int s = connectTo(found->ai_addr, found->ai_addrlen);
  const int error = errno;
  freeaddrinfo(found);
  errno = error;
  return s;
}

bool readAll(int s, void* to, std::size_t bytes) {
  auto* at = static_cast<char*>(to);
  while (bytes > 0) {
    const ssize_t got = read(s, at, bytes);
    if (got <= 0) return false;
    at += got;
    bytes -= static_cast<std::size_t>(got);
  }
  return true;
}

// The server's reason for refusing a client without authorisation; none if it lets one in.
std::optional<std::string> refusalBy(int s) {
  // Byte order 'l' (little-endian numbers follow), protocol 11.0, no authorisation.
  const std::array<std::uint8_t, 12> setup{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::array<std::uint8_t, 8> reply{};
  // MSG_NOSIGNAL: a server that has closed its end must not end the program with SIGPIPE.
  if (send(s, setup.data(), setup.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(setup.size()) ||
      !readAll(s, reply.data(), reply.size()))
    return "it did not answer the connection's setup";
  enum : std::uint8_t { failed = 0, success = 1 };
  if (reply[0] == success) return std::nullopt;
  // Failed: the reason's length is byte 1; asked to authenticate: the reason is all that follows,
  // as long as the words that bytes 6 and 7 count.
  const std::size_t words = reply[6] | reply[7] << 8;
  std::string reason(words * 4, '\0');
  if (!readAll(s, reason.data(), reason.size())) return "it gave no reason";
  if (reply[0] == failed) reason.resize(std::min<std::size_t>(reply[1], reason.size()));
  while (!reason.empty() && (reason.back() == '\0' || reason.back() == '\n')) reason.pop_back();
  return reason;
}

}  // namespace

std::optional<std::string> x11ConnectionProblem(const std::string& display) {
  const std::string server = "the X server on DISPLAY '" + display + "'";
  const int s = connectToServer(display);
  if (s < 0) return "cannot reach " + server + ": " + std::strerror(errno);
  const std::optional<std::string> refusal = refusalBy(s);
  close(s);
  if (refusal) return server + " refused the connection: " + *refusal;
  return std::nullopt;
}

}  // namespace brindel::sdl
