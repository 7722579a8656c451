#include "sdl/process.hpp"

namespace brindel::sdl {

// A Windows program without a console has no standard streams to mend, and SDL's Windows driver
// waits on no bus or compositor.
void prepareProcess() {}

}  // namespace brindel::sdl
