#pragma once

#include <brindel/frame_loop.hpp>
#include <brindel/geometry.hpp>
#include <memory>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// How a frame's pixels reach the window. SDL keeps the window and its events; a presenter only
// puts pixels on it, in whatever way the platform offers.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Copies the frame's damage to the window and shows it. Ends the program with a sentence if the
  // window cannot be drawn into.
  virtual void present(const Frame& frame) = 0;
};

// The one that suits the window's video driver.
std::unique_ptr<Presenter> presenterFor(SDL_Window* window);

// SDL's window surface: works wherever SDL offers one, and makes a new one at every size.
std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window);

#ifdef BRINDEL_WAYLAND
// Shared-memory buffers on the window's own Wayland surface, for SDL's Wayland driver, which has no
// window surface; null for a window on another driver.
std::unique_ptr<Presenter> makeWaylandPresenter(SDL_Window* window);
#endif

#ifdef BRINDEL_X11
// X11's shared memory (MIT-SHM): one image the server reads the window's pixels from, kept
// across sizes. None where the window is not on X11 or the server cannot share memory with this
// process (a remote display, a server without the extension, a visual other than 24-bit).
std::unique_ptr<Presenter> makeX11SharedMemoryPresenter(SDL_Window* window);
#endif

#ifdef _WIN32
// A DIB section, kept across sizes, copied to the window with BitBlt; none where the window
// gives no handle to draw on.
std::unique_ptr<Presenter> makeDibSectionPresenter(SDL_Window* window);
#endif

// The frame's damage in the image's pixels, each rectangle grown out to whole pixels and cut to
// the image.
std::vector<PixelRect> damagePixels(const Frame& frame);

}  // namespace brindel::sdl
