#include "present/retained_presenter.hpp"

#include <vector>

namespace brindel::sdl {

namespace {

// The frame's repainted rectangles, in the image's pixels.
std::vector<PixelRect> changedPixels(const Frame& frame) {
  return damagePixels(Frame{frame.image, frame.repainted, frame.repainted, frame.devicePixelRatio});
}

void presentWhole(Presenter& presenter, const Frame& frame) {
  const double ratio = frame.devicePixelRatio;
  const Rect everything{0, 0, frame.image.width() / ratio, frame.image.height() / ratio};
  presenter.present(Frame{frame.image, {&everything, 1}, {&everything, 1}, ratio});
}

class RetainedPresenter final : public Presenter {
 public:
  RetainedPresenter(SDL_Window* window, std::unique_ptr<Backing> backing)
      : window_(window), backing_(std::move(backing)) {}

  void present(const Frame& frame) override {
    if (fallback_) return fallback_->present(frame);
    // An empty frame (a window with no pixels) is in no memory, and has nothing to show.
    const std::vector<PixelRect> shown = damagePixels(frame);
    if (shown.empty() || backing_->show(frame.image, changedPixels(frame), shown)) return;
    // The frame's image keeps to its own memory from now on (Image says why); SDL copies it.
    fallback_ = makeSurfacePresenter(window_);
    presentWhole(*fallback_, frame);
  }
  PixelStorage* frameStorage() override { return backing_->storage(); }
  // The window system keeps what the backing showed, and reports what it loses as an expose
  // (SDL 2.26.5 passes on X11's Expose and Windows' WM_PAINT as SDL_WINDOWEVENT_EXPOSED);
  // Wayland's compositor shows whole buffers, which the backing keeps up to date.
  PixelsAcrossResize acrossResize() const override {
    return fallback_ ? fallback_->acrossResize() : PixelsAcrossResize::keptOrExposed;
  }

 private:
  SDL_Window* window_;
  std::unique_ptr<Backing> backing_;
  std::unique_ptr<Presenter> fallback_;
};

}  // namespace

std::unique_ptr<Presenter> makeRetainedPresenter(SDL_Window* window,
                                                 std::unique_ptr<Backing> backing) {
  return std::make_unique<RetainedPresenter>(window, std::move(backing));
}

}  // namespace brindel::sdl
