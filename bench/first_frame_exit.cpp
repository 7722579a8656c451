// Preloaded (LD_PRELOAD) into a program under measurement, ends the process once its first frame
// has reached the X server: the time to the first frame is then taken from outside, the same way
// for every program, and no program carries a switch for it. A frame reaches the server through
// one of these calls, whichever way the program presents: each is passed on, then the connection
// is waited on, so that the server holds the pixels when the process ends. Debian's SDL (2.26.5)
// calls Xlib's puts through the dynamic linker, so its window surface is caught at those too; an
// SDL that loads Xlib itself (dlopen) bypasses them, and is caught at SDL_UpdateWindowSurface*,
// which returns once SDL has waited on the connection (X11_UpdateWindowFramebuffer's XSync).
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <unistd.h>

namespace {

template <class Function>
Function passedOn(Function, const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

[[noreturn]] void endWhenShown(Display* display) {
  XSync(display, False);
  _exit(0);
}

}  // namespace

extern "C" {

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX,
                  int sourceY, int x, int y, unsigned width, unsigned height, Bool sendEvent) {
  static const auto next = passedOn(&XShmPutImage, "XShmPutImage");
  next(display, drawable, gc, image, sourceX, sourceY, x, y, width, height, sendEvent);
  endWhenShown(display);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY,
              int x, int y, unsigned width, unsigned height) {
  static const auto next = passedOn(&XPutImage, "XPutImage");
  next(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
  endWhenShown(display);
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto next = passedOn(&SDL_UpdateWindowSurface, "SDL_UpdateWindowSurface");
  next(window);
  _exit(0);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto next = passedOn(&SDL_UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
  next(window, rects, count);
  _exit(0);
}

}  // extern "C"
