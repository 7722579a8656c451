#pragma once

#include <cstdio>
#include <cstdlib>

namespace brindel::detail {

// A precondition of graphics' own code, broken by whoever called it. Checked in every build: each
// check runs once per mask or per drawing, never per pixel, so keeping it costs nothing. Prints
// the sentence, which says what was wrong and what to do instead, and aborts.
inline void require(bool condition, const char* sentence) {
  if (condition) [[likely]]
    return;
  std::fprintf(stderr, "brindel: programming error: %s\n", sentence);
  std::abort();
}

}  // namespace brindel::detail
