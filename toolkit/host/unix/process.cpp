#include "sdl/process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "unix/silent_peers.hpp"

namespace brindel::sdl {

namespace {

// A program started with its standard streams closed hands their numbers to the next descriptors
// it opens, such as the display's connection, and what it writes on stderr would go there.
void openClosedStandardStreams() {
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // The lowest free number: the ones below are open by now.
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
      open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace

void prepareProcess() {
  openClosedStandardStreams();
  keepSdlFromSilentPeers();
}

}  // namespace brindel::sdl
