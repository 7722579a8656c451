#pragma once

#include <optional>
#include <string>

namespace brindel::sdl {

// Before SDL starts: SDL_Init connects to the session bus and, on its Wayland driver, to the
// compositor, and waits for their answers with no limit, so one that takes the connection and
// never answers would keep the window from ever showing. Each is given about a second (both at
// once). A silent bus is turned off for the whole process, which then goes on without it; a silent
// compositor is left out of SDL's drivers, or the program ends saying so where it was the only one.
void keepSdlFromSilentPeers();

// The session bus's address, as libdbus and GLib look for it, or nullopt where there is none or
// keepSdlFromSilentPeers turned it off.
std::optional<std::string> sessionBusAddress();

}  // namespace brindel::sdl
