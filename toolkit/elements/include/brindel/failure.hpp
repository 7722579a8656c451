#pragma once

#include <string_view>

namespace brindel {

// A programming error in code that uses the toolkit: prints what went wrong and how to fix it,
// then aborts. Never used for conditions a user or the environment can cause.
[[noreturn]] void failProgrammingError(std::string_view message);

}  // namespace brindel
