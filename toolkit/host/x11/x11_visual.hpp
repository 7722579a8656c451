#pragma once

#ifdef BRINDEL_X11
namespace brindel::sdl {

// Before the window exists on SDL's X11 driver: has SDL make it with a visual whose pixels the
// frames can be drawn in, or ends the program saying that the server offers none.
void chooseWindowVisual();

}  // namespace brindel::sdl
#endif
