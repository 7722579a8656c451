#include "sdl/process.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace brindel::sdl {

// A Windows program without a console has no standard streams to mend, and SDL's Windows driver
// waits on no bus or compositor.
void prepareProcess() {}

}  // namespace brindel::sdl

// The handler std::terminate calls in the Windows program, in place of libstdc++'s own. Theirs
// names the exception's type through the C++ demangler, 47 kB of a program that needs the name
// only on its way out; a definition of the same name keeps libstdc++'s vterminate.o, and with it
// the demangler, out of the static link. It stands in this file because the program always links
// it (prepareProcess), before the linker reaches libstdc++. Checked against MinGW-w64's GCC 12
// libstdc++ (Debian 12): tools/windows/test.sh fails when the link takes the demangler again.
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  const char* reason = "terminate called without an active exception";
  if (const std::exception_ptr active = std::current_exception()) {
    try {
      std::rethrow_exception(active);
    } catch (const std::exception& exception) {
      reason = exception.what();
    } catch (...) {
      reason = "terminate called after throwing an exception that is not a std::exception";
    }
  }
  std::fputs(BRINDEL_PROGRAM_NAME ": ", stderr);
  std::fputs(reason, stderr);
  std::fputs("\n", stderr);
  std::abort();
}

}  // namespace __gnu_cxx
