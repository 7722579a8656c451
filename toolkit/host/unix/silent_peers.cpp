// What SDL 2.26.5 (Debian 12) connects to inside SDL_Init, read in its source:
//  - SDL_InitSubSystem calls SDL_DBus_Init, which takes the session bus with libdbus's
//    dbus_bus_get_private and waits for the bus's answers with no limit. libdbus 1.14 looks in
//    DBUS_SESSION_BUS_ADDRESS (its addresses in turn, until one connects), else at
//    $XDG_RUNTIME_DIR/bus (a socket of this user's), else autolaunches. After a failure there SDL
//    leaves D-Bus alone for the rest of the process (is_dbus_available in
//    SDL_DBus_Init_Spinlocked), and its later uses (the screen saver, input methods, the Wayland
//    cursor's settings) all go through SDL_DBus_Init.
//  - Wayland_CreateDevice connects with wl_display_connect(NULL) (libwayland 1.21: WAYLAND_DISPLAY,
//    by default wayland-0, under XDG_RUNTIME_DIR unless it is a path), and Wayland_VideoInit then
//    waits in a roundtrip with no limit. SDL tries that driver where SDL_VIDEODRIVER names it, or,
//    with none named, after X11 found no display.
// tests/e2e/hang_test.sh fails when an update looks for either elsewhere or sooner.
#include "unix/silent_peers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <brindel/diagnostic.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "sdl/sdl_window.hpp"

namespace brindel::sdl {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a bus started on demand on a busy machine; a bus or compositor that has answered
// nothing by then has stopped.
constexpr std::chrono::milliseconds patience{1000};

// An address of a kind neither libdbus nor GLib knows, so that each gives up on it at once.
constexpr char noSessionBus[] = "disabled:";

// A bus's first words (the D-Bus authentication protocol): a zero byte, then a request for the
// mechanisms it offers, which every bus answers.
constexpr char busGreeting[] = "\0AUTH\r\n";

enum class SocketNamespace { filesystem, abstract };

// A stream socket on this machine.
struct LocalSocket {
  std::string name;
  SocketNamespace space = SocketNamespace::filesystem;

  std::string shown() const { return (space == SocketNamespace::abstract ? "@" : "") + name; }
};

// A connection that has said its first words and waits to see whether anything comes back.
class Probe {
 public:
  // Nullopt where nothing takes the connection, as the library's own connect would find at once.
  static std::optional<Probe> open(const LocalSocket& socket, std::string_view greeting) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = socket.space == SocketNamespace::abstract ? 1 : 0;
    if (socket.name.size() + offset >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path + offset, socket.name.data(), socket.name.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socket.name.size() +
                               (socket.space == SocketNamespace::filesystem ? 1 : 0));
    Probe probe(socket.shown(), ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (probe.fd_ < 0) return std::nullopt;
    if (connect(probe.fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      // A full queue: the listener has stopped taking connections, and a blocking connect
      // would wait for it for good.
      if (errno == EAGAIN) return Probe(socket.shown(), -1);
      return std::nullopt;
    }
    (void)!send(probe.fd_, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    return probe;
  }
  Probe(Probe&& other) noexcept
      : where_(std::move(other.where_)),
        fd_(std::exchange(other.fd_, -1)),
        responded_(other.responded_) {}
  Probe& operator=(Probe&&) = delete;
  ~Probe() {
    if (fd_ >= 0) close(fd_);
  }

  const std::string& where() const { return where_; }
  bool responded() const { return responded_; }

  // Waits until each has answered (or closed the connection: the library would see that at once
  // too) or the patience has run out.
  static void awaitAnswers(std::initializer_list<Probe*> probes) {
    const Clock::time_point deadline = Clock::now() + patience;
    std::vector<Probe*> waiting;
    for (Probe* probe : probes)
      if (probe != nullptr && probe->fd_ >= 0) waiting.push_back(probe);
    std::vector<pollfd> fds;
    while (!waiting.empty()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      fds.clear();
      for (Probe* probe : waiting) fds.push_back({probe->fd_, POLLIN, 0});
      if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) return;
      for (std::size_t i = 0; i < fds.size(); ++i)
        waiting[i]->responded_ = (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
      std::erase_if(waiting, [](const Probe* probe) { return probe->responded_; });
    }
  }

 private:
  Probe(std::string where, int fd) : where_(std::move(where)), fd_(fd) {}

  std::string where_;
  int fd_;
  bool responded_ = false;
};

// D-Bus addresses write other bytes than these as %XX.
bool passesUnescaped(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("-_/\\.*").find(c) != std::string_view::npos;
}

std::string escaped(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (passesUnescaped(c)) {
      out += c;
      continue;
    }
    constexpr char hex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    out += {'%', hex[byte >> 4], hex[byte & 0xF]};
  }
  return out;
}

// Nullopt for an escape that is not one, which libdbus refuses at once.
std::optional<std::string> unescaped(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    unsigned byte = 0;
    const char* digits = value.data() + i + 1;
    if (i + 2 >= value.size() || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2)
      return std::nullopt;
    out += static_cast<char>(byte);
    i += 2;
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find(separator, begin), text.size());
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

// Where libdbus looks with DBUS_SESSION_BUS_ADDRESS unset: a socket of this user's.
std::optional<std::string> userBusPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return std::nullopt;
  std::string path = std::string(runtime) + "/bus";
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || status.st_uid != getuid() || !S_ISSOCK(status.st_mode))
    return std::nullopt;
  return path;
}

// The socket a "unix:" address entry names; nullopt for one of another kind, naming none or
// written wrongly.
std::optional<LocalSocket> unixSocketOf(std::string_view entry) {
  if (!entry.starts_with("unix:")) return std::nullopt;
  for (std::string_view pair : split(entry.substr(5), ',')) {
    const std::size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    if (equals == std::string_view::npos || (key != "path" && key != "abstract")) continue;
    std::optional<std::string> name = unescaped(pair.substr(equals + 1));
    if (!name) return std::nullopt;
    return LocalSocket{*name,
                       key == "path" ? SocketNamespace::filesystem : SocketNamespace::abstract};
  }
  return std::nullopt;
}

// The first of the bus's addresses that takes a connection, as libdbus goes through them; nullopt
// where none does, or at one of a kind this does not speak (TCP, autolaunch): left to libdbus.
std::optional<Probe> sessionBusProbe() {
  const std::optional<std::string> address = sessionBusAddress();
  if (!address) return std::nullopt;
  for (std::string_view entry : split(*address, ';')) {
    std::optional<LocalSocket> socket = unixSocketOf(entry);
    if (!socket) return std::nullopt;
    if (std::optional<Probe> probe =
            Probe::open(*socket, std::string_view(busGreeting, sizeof busGreeting - 1)))
      return probe;
  }
  return std::nullopt;
}

void turnOffSessionBus(const std::string& where) {
  printDiagnostic(BRINDEL_PROGRAM_NAME ": the session bus at ", where,
                  " does not answer; going on without it (screen readers cannot see the window)");
  setenv("DBUS_SESSION_BUS_ADDRESS", noSessionBus, 1);
}

bool isWayland(std::string_view driver) {
  return driver.size() == 7 && strncasecmp(driver.data(), "wayland", 7) == 0;
}

// The drivers SDL_VIDEODRIVER names (as the variable or the hint), in the order SDL tries them.
std::vector<std::string> namedDrivers() {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::vector<std::string> drivers;
  for (std::string_view driver : split(hint != nullptr ? hint : "", ','))
    drivers.emplace_back(driver);
  return drivers;
}

bool sdlMayTryWayland(const std::vector<std::string>& named) {
  if (!named.empty()) return std::ranges::any_of(named, isWayland);
  const char* display = std::getenv("DISPLAY");
  return display == nullptr || *display == '\0';
}

// A socket handed over in WAYLAND_SOCKET is the compositor's that started the program, and is
// libwayland's to take: it is not probed.
std::optional<LocalSocket> waylandSocket() {
  const char* handedOver = std::getenv("WAYLAND_SOCKET");
  if (handedOver != nullptr) return std::nullopt;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const std::string name = display != nullptr ? display : "wayland-0";
  if (name.starts_with('/')) return LocalSocket{name};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  return LocalSocket{std::string(runtime) + "/" + name};
}

// A compositor's first words: wl_display.sync (object 1, request 0, 12 bytes) for a new callback
// (object 2), which every compositor answers.
std::string waylandGreeting() {
  const std::array<std::uint32_t, 3> sync{1, 12u << 16, 2};
  return std::string(reinterpret_cast<const char*>(sync.data()), sizeof sync);
}

std::optional<Probe> waylandProbe(const std::vector<std::string>& named) {
  if (!sdlMayTryWayland(named)) return std::nullopt;
  const std::optional<LocalSocket> socket = waylandSocket();
  return socket ? Probe::open(*socket, waylandGreeting()) : std::nullopt;
}

void leaveOutWayland(const std::vector<std::string>& named, const std::string& where) {
  std::string others;
  for (const std::string& driver : named)
    if (!isWayland(driver)) others += (others.empty() ? "" : ",") + driver;
  const std::string why = "the Wayland compositor at " + where + " does not answer";
  if (others.empty()) exitWithError("cannot open a window: " + why);
  printDiagnostic(BRINDEL_PROGRAM_NAME ": ", why, "; trying ", others);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
}

}  // namespace

std::optional<std::string> sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0')
    return std::string_view(address) == noSessionBus ? std::nullopt
                                                     : std::optional<std::string>(address);
  const std::optional<std::string> path = userBusPath();
  return path ? std::optional("unix:path=" + escaped(*path)) : std::nullopt;
}

bool namesOnlyLocalSockets(std::string_view address) {
  const std::vector<std::string_view> entries = split(address, ';');
  return !entries.empty() && std::ranges::all_of(entries, [](std::string_view entry) {
    return unixSocketOf(entry).has_value();
  });
}

void keepSdlFromSilentPeers() {
  const std::vector<std::string> named = namedDrivers();
  std::optional<Probe> bus = sessionBusProbe();
  std::optional<Probe> compositor = waylandProbe(named);
  Probe::awaitAnswers({bus ? &*bus : nullptr, compositor ? &*compositor : nullptr});
  if (bus && !bus->responded()) turnOffSessionBus(bus->where());
  if (compositor && !compositor->responded()) leaveOutWayland(named, compositor->where());
}

}  // namespace brindel::sdl
