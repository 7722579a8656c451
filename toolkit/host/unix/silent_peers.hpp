#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// Whether every entry of the bus address is a socket on this machine, of the kind
// keepSdlFromSilentPeers probes: connecting to it does not wait. Other kinds (TCP, autolaunch) are
// left to libdbus, whose connect may then wait for long.
bool namesOnlyLocalSockets(std::string_view address);

}  // namespace brindel::sdl
