#pragma once

#include <brindel/frame_loop.hpp>
#include <brindel/geometry.hpp>
#include <brindel/pixel_storage.hpp>
#include <memory>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// What becomes of the pixels on the screen when the window takes another size.
enum class PixelsAcrossResize {
  // They stay, or the window system says which it lost with an expose of its own.
  keptOrExposed,
  // They may be lost without a word: all of the window is shown again.
  lost,
};

// How a frame's pixels reach the window. SDL keeps the window and its events; a presenter only
// puts pixels on it, in whatever way the platform offers.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the frame's damage on the window. Ends the program with a sentence if the
  // window cannot be drawn into.
  virtual void present(const Frame& frame) = 0;
  // Memory the window is shown from, for the frames to be painted in; null where they are copied.
  // It lives as long as the presenter.
  virtual PixelStorage* frameStorage() { return nullptr; }
  virtual PixelsAcrossResize acrossResize() const = 0;
};

// SDL's window surface: works wherever SDL offers one, and makes a new one at every size.
std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window);

// The frame's damage in the image's pixels, each rectangle grown out to whole pixels and cut to
// the image.
std::vector<PixelRect> damagePixels(const Frame& frame);

}  // namespace brindel::sdl
