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

// SDL's window surface: works wherever SDL offers one, and makes a new one at every size.
std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window);

// The frame's damage in the image's pixels, each rectangle grown out to whole pixels and cut to
// the image.
std::vector<PixelRect> damagePixels(const Frame& frame);

}  // namespace brindel::sdl
