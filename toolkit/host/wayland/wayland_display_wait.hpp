#pragma once

#include "wait/event_wait.hpp"

namespace brindel::sdl {

#ifdef BRINDEL_WAYLAND
// Where SDL drives Wayland: a wait that sleeps on the compositor's connection itself, beside the
// registered sources; none elsewhere.
std::unique_ptr<EventWait> waylandDisplayWaitFor(SDL_Window* window);
#endif

}  // namespace brindel::sdl
