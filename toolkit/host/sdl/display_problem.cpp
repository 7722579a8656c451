#include "sdl/display_problem.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "x11/x11_connection_problem.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brindel::sdl {

namespace {

#ifndef _WIN32
// SDL's X11 driver fails without a word when the process may open no more files: Xlib opens its
// connection and then the authority file beside it. A display connection, the wake-up pipe's two
// ends and a file read on the way are what the program needs beyond what it has open.
std::optional<std::string> descriptorShortage() {
  constexpr std::size_t needed = 4;
  std::vector<int> opened;
  while (opened.size() < needed) {
    const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) break;
    opened.push_back(descriptor);
  }
  const int error = errno;
  for (int descriptor : opened) close(descriptor);
  if (opened.size() == needed) return std::nullopt;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return "the process may open too few files (ulimit -n is " + std::to_string(limit.rlim_cur) +
         "): " + std::strerror(error);
}
#endif

}  // namespace

std::optional<std::string> whyNoDisplay() {
#ifndef _WIN32
  if (std::optional<std::string> shortage = descriptorShortage()) return shortage;
#endif
#ifdef BRINDEL_X11
  const char* x11 = std::getenv("DISPLAY");
  if (x11 != nullptr && *x11 != '\0') return x11ConnectionProblem(x11);
#endif
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return std::nullopt;
  return "no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

}  // namespace brindel::sdl
