#include "present/presenter.hpp"

#include <cmath>

namespace brindel::sdl {

std::vector<PixelRect> damagePixels(const Frame& frame) {
  const double ratio = frame.devicePixelRatio;
  const PixelRect image{0, 0, frame.image.width(), frame.image.height()};
  std::vector<PixelRect> pixels;
  pixels.reserve(frame.damage.size());
  for (const Rect& r : frame.damage) {
    const PixelRect p = PixelRect{static_cast<int>(std::floor(r.left * ratio)),
                                  static_cast<int>(std::floor(r.top * ratio)),
                                  static_cast<int>(std::ceil(r.right() * ratio)),
                                  static_cast<int>(std::ceil(r.bottom() * ratio))}
                            .intersect(image);
    if (!p.isEmpty()) pixels.push_back(p);
  }
  return pixels;
}

// Ours where the platform has one, SDL's window surface elsewhere and wherever ours cannot start.
std::unique_ptr<Presenter> presenterFor(SDL_Window* window) {
#ifdef BRINDEL_WAYLAND
  if (std::unique_ptr<Presenter> wayland = makeWaylandPresenter(window)) return wayland;
#endif
#ifdef BRINDEL_X11
  if (auto shared = makeX11SharedMemoryPresenter(window)) return shared;
#endif
#ifdef _WIN32
  if (auto dib = makeDibSectionPresenter(window)) return dib;
#endif
  return makeSurfacePresenter(window);
}

}  // namespace brindel::sdl
