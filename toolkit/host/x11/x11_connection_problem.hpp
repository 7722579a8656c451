#pragma once

#ifdef BRINDEL_X11
#include <optional>
#include <string>

namespace brindel::sdl {

// Why no client can start on the X server `display` names (DISPLAY's value), in words: the server
// could not be reached, and why (the system's error), or it refused the connection, and why (the
// server's own reason). None if it lets clients in.
std::optional<std::string> x11ConnectionProblem(const std::string& display);

}  // namespace brindel::sdl
#endif
