/*
 * Serves presenters that keep their own copy of frames: roomFor sizes that copy's storage,
 * pixelsToCopy picks what a frame needs copied in, copyPixels moves those rows, and presentWhole
 * has a presenter that takes over show all of a frame.
 */
#include "present/retained_frame.hpp"

#include <brindel/image.hpp>
#include <cstring>

namespace brindel::sdl {

namespace {

int withRoomToSpare(int side) { return side + side / 2; }

}  // namespace

Room roomFor(const Image& frame, Room now) {
  const long used = static_cast<long>(frame.width()) * frame.height();
  const bool fits = frame.width() <= now.width && frame.height() <= now.height;
  // Example: a 400×300 frame in a room of 1200×900 uses 120000 pixels, and four times that is
  // under 1080000, so a new room of 600×450 is made.
  if (fits && used * 4 > static_cast<long>(now.width) * now.height) return now;
  return {withRoomToSpare(frame.width()), withRoomToSpare(frame.height())};
}

std::vector<PixelRect> pixelsToCopy(const Frame& frame, bool holdsFrameBefore) {
  if (!holdsFrameBefore) return {{0, 0, frame.image.width(), frame.image.height()}};
  return damagePixels(Frame{frame.image, frame.repainted, frame.repainted, frame.devicePixelRatio});
}

void copyPixels(const Image& frame, PixelRect area, std::uint8_t* to, long stride) {
  // Rows are copied one at a time because the frame's stride and `stride` may differ.
  const auto bytes = static_cast<std::size_t>(area.right - area.left) * 4;
  for (int y = area.top; y < area.bottom; ++y) {
    const std::uint8_t* from = frame.data() + static_cast<long>(y) * frame.stride() + area.left * 4;
    std::memcpy(to + y * stride + area.left * 4, from, bytes);
  }
}

void presentWhole(Presenter& presenter, const Frame& frame) {
  const double ratio = frame.devicePixelRatio;
  // In logical units: a 2400-pixel-wide image at ratio 2 gives a width of 1200.
  const Rect everything{0, 0, frame.image.width() / ratio, frame.image.height() / ratio};
  presenter.present(Frame{frame.image, {&everything, 1}, {&everything, 1}, ratio});
}

}  // namespace brindel::sdl
