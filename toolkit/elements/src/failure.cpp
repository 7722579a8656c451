#include <brindel/failure.hpp>
#include <cstdlib>
#include <iostream>

namespace brindel {

void failProgrammingError(std::string_view message) {
  std::cerr << "brindel: programming error: " << message << std::endl;
  std::abort();
}

}  // namespace brindel
