#include <brindel/diagnostic.hpp>
#include <brindel/failure.hpp>
#include <cstdlib>

namespace brindel {

// Prints the message with a fixed prefix, then aborts the process without returning.
void failProgrammingError(std::string_view message) {
  printDiagnostic("brindel: programming error: ", message);
  std::abort();
}

}  // namespace brindel
