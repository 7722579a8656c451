// The handler std::terminate calls in the Windows program, in place of libstdc++'s own. Theirs
// names the exception's type through the C++ demangler, 47 kB of a program that needs the name
// only on its way out; a definition of the same name in the program keeps libstdc++'s
// vterminate.o, and with it the demangler, out of the static link. Checked against MinGW-w64's
// GCC 12 libstdc++ (Debian 12): tools/windows/test.sh fails when the link takes the demangler
// again.
#include <cstdio>
#include <cstdlib>
#include <exception>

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
  std::fputs("brindel-demo: ", stderr);
  std::fputs(reason, stderr);
  std::fputs("\n", stderr);
  std::abort();
}

}  // namespace __gnu_cxx
