#include <brindel/image.hpp>
#include <string>

#include "present/presenter.hpp"
#include "sdl/sdl_window.hpp"

namespace brindel::sdl {

namespace {

class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  ~SurfacePresenter() override { SDL_FreeSurface(frame_); }
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;

  void present(const Frame& frame) override {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr)
      exitWithError(std::string("cannot draw into the window: ") + SDL_GetError());
    SDL_Surface* source = wrap(frame.image);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& p : damagePixels(frame)) {
      SDL_Rect from{p.left, p.top, p.right - p.left, p.bottom - p.top};
      SDL_Rect to = from;
      SDL_BlitSurface(source, &from, target, &to);
      rects.push_back(from);
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
  }
  // SDL makes a new surface at every size, holding nothing of the frames before.
  PixelsAcrossResize acrossResize() const override { return PixelsAcrossResize::lost; }

 private:
  // The frame as an SDL surface, made again only when the image is another one: SDL works out
  // how to copy between two surfaces once per pair.
  SDL_Surface* wrap(const Image& image) {
    auto* pixels = const_cast<std::uint8_t*>(image.data());
    if (frame_ != nullptr && frame_->pixels == pixels && frame_->w == image.width() &&
        frame_->h == image.height()) {
      return frame_;
    }
    SDL_FreeSurface(frame_);
    // cairo's ARGB32 is SDL's ARGB8888: 32-bit words 0xAARRGGBB in native byte order. A frame is
    // opaque, so its alpha says nothing; seen as XRGB8888, the layout of the window's own surface
    // on X11 and Windows, it is copied row by row rather than converted pixel by pixel.
    frame_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels, image.width(), image.height(), 32,
                                                image.stride(), SDL_PIXELFORMAT_RGB888);
    if (frame_ == nullptr) exitWithError(std::string("cannot wrap a frame: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
    return frame_;
  }

  SDL_Window* window_;
  SDL_Surface* frame_ = nullptr;
};

}  // namespace

std::unique_ptr<Presenter> makeSurfacePresenter(SDL_Window* window) {
  return std::make_unique<SurfacePresenter>(window);
}

}  // namespace brindel::sdl
