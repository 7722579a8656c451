#pragma once

#include <brindel/frame_loop.hpp>
#include <brindel/geometry.hpp>
#include <brindel/image.hpp>
#include <brindel/pixel_storage.hpp>
#include <memory>
#include <span>

#include "present/presenter.hpp"

namespace brindel::sdl {

// What a platform offers where the window system keeps the window's pixels in memory this process
// may write (X11's shared memory, a DIB section, Wayland's shared buffers).
class Backing {
 public:
  virtual ~Backing() = default;
  // Where the frames are painted, and waited for until the platform has read them; null for a
  // backing that copies each frame's changes into buffers of its own (Wayland's, which the
  // compositor holds until it lets them go).
  virtual PixelStorage* storage() = 0;
  // Puts the `shown` pixels of `frame` on the screen; `changed`, within them, are those that
  // differ from the frame before, for a backing that copies. False, showing nothing, where the
  // frame's pixels are not in memory it shows from: its storage had no room for them.
  virtual bool show(const Image& frame, std::span<const PixelRect> changed,
                    std::span<const PixelRect> shown) = 0;
};

// Shows frames through `backing`; from a frame it cannot show on, SDL's window surface presents,
// starting with the whole of that frame.
std::unique_ptr<Presenter> makeRetainedPresenter(SDL_Window* window,
                                                 std::unique_ptr<Backing> backing);

}  // namespace brindel::sdl
