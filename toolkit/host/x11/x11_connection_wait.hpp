#pragma once

#include "wait/event_wait.hpp"

namespace brindel::sdl {

#ifdef BRINDEL_X11
// Where SDL drives X11: a wait that sleeps on the X connection itself, with what SDL is asked to
// leave out there; none elsewhere.
std::unique_ptr<EventWait> connectionWaitFor(SDL_Window* window);
#endif

}  // namespace brindel::sdl
