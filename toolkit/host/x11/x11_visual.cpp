// The window's visual on X11, checked against SDL 2.26.5. SDL makes its windows with the visual it
// chose for the screen when its video subsystem started (get_visualinfo in
// src/video/x11/SDL_x11modes.c: one of the screen's default depth), and its window surface knows
// no pixel format for a 30-bit one ("Unknown window pixel format", in
// src/video/x11/SDL_x11framebuffer.c). A 30-bit server also offers a 32-bit TrueColor visual of 8
// bits a colour; SDL makes a window with that one when SDL_HINT_VIDEO_X11_WINDOW_VISUALID names
// it as the window is created (X11_CreateWindow in src/video/x11/SDL_x11window.c, in builds with
// OpenGL, as Debian's is). tests/e2e/unusual_setups_test.sh compares the window's pixels on a
// 30-bit server with the headless frame, and fails should SDL stop reading the hint.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>

#include "sdl/sdl_window.hpp"
#include "x11/x11_platform.hpp"

namespace brindel::sdl {

namespace {

// The frame's words, 0xAARRGGBB with an alpha of no meaning, are these visuals' pixels as they are.
bool takesFrameWords(Uint32 format) {
  return format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// A TrueColor visual of 8 bits a colour in the frame's order, 24 bits deep by preference (32-bit
// visuals are for windows with an alpha channel, which a compositor then blends).
std::optional<VisualID> frameVisualOf(Display* display) {
  XVisualInfo wanted{};
  wanted.screen = DefaultScreen(display);
  wanted.c_class = TrueColor;
  wanted.red_mask = 0xFF0000;
  wanted.green_mask = 0x00FF00;
  wanted.blue_mask = 0x0000FF;
  const long mask = VisualScreenMask | VisualClassMask | VisualRedMaskMask | VisualGreenMaskMask |
                    VisualBlueMaskMask;
  int count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, mask, &wanted, &count);
  std::optional<VisualID> found;
  for (int i = 0; i < count; ++i) {
    if (visuals[i].depth == 24 || (visuals[i].depth == 32 && !found)) found = visuals[i].visualid;
  }
  if (visuals != nullptr) XFree(visuals);
  return found;
}

}  // namespace

void chooseWindowVisual() {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || takesFrameWords(mode.format)) return;
  // Rarely needed, so only then a connection of its own: SDL's is not to be had before a window.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  const std::optional<VisualID> visual = frameVisualOf(display);
  const int depth = DefaultDepth(display, DefaultScreen(display));
  XCloseDisplay(display);
  if (visual) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*visual).c_str());
  } else if (mode.format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(mode.format)) {
    // Any other format SDL's window surface converts to (16-bit colour, say), if coarsely.
    exitWithError(
        "cannot draw into the window: the X server offers no 24-bit TrueColor visual, "
        "and this program cannot draw in its " +
        std::to_string(depth) + "-bit screen's colours (start it with a depth of 24)");
  }
}

}  // namespace brindel::sdl
