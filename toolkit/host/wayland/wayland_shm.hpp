#pragma once

#include <wayland-client.h>

namespace brindel::sdl {

// Ends the program, for a connection to the compositor that failed under the host's own requests.
[[noreturn]] void exitWithLostConnection();

// The compositor's wl_shm, bound on `queue`, so that SDL, which dispatches only the default
// queue, never sees its events; null if it offers none.
wl_shm* bindShm(wl_display* display, wl_event_queue* queue);

}  // namespace brindel::sdl
