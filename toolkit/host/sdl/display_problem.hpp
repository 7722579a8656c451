#pragma once

#include <optional>
#include <string>

namespace brindel::sdl {

// Why SDL found no display to open a window on, where the host can tell: too few descriptors
// left, no display named, or the X server's refusal or the error of reaching it. None where the
// display looks usable, and only SDL knows what went wrong.
std::optional<std::string> whyNoDisplay();

}  // namespace brindel::sdl
