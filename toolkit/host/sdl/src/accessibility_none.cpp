#include "accessibility.hpp"

namespace brindel::sdl {

// No bridge in this build: nothing to start and nothing to pass on.
struct Accessibility::Bridge {};
Accessibility::Accessibility(FrameLoop&, Window&, EventWait&) {}
Accessibility::~Accessibility() = default;
void Accessibility::start() {}
bool Accessibility::intercepts(const SDL_Event&) { return false; }
void Accessibility::passRequestsTo(FrameLoop&) {}
void Accessibility::frameShown(const Frame&) {}

}  // namespace brindel::sdl
