/*
 * Maps a frame's damage rectangles from its logical units into pixels of the frame's image.
 */
#include "present/presenter.hpp"

#include <cmath>

namespace brindel::sdl {

std::vector<PixelRect> damagePixels(const Frame& frame) {
  const double ratio = frame.devicePixelRatio;
  const PixelRect image{0, 0, frame.image.width(), frame.image.height()};
  std::vector<PixelRect> pixels;
  pixels.reserve(frame.damage.size());
  for (const Rect& r : frame.damage) {
    // Edges are rounded outward so that partly covered pixels are included. At ratio 1.5, left 1.2
    // and right 3.2 give floor(1.8)=1 and ceil(4.8)=5.
    const PixelRect p = PixelRect{static_cast<int>(std::floor(r.left * ratio)),
                                  static_cast<int>(std::floor(r.top * ratio)),
                                  static_cast<int>(std::ceil(r.right() * ratio)),
                                  static_cast<int>(std::ceil(r.bottom() * ratio))}
                            .intersect(image);
    // Damage lying wholly outside the image is dropped, so the result may hold fewer rectangles
    // than frame.damage.
    if (!p.isEmpty()) pixels.push_back(p);
  }
  return pixels;
}

}  // namespace brindel::sdl
