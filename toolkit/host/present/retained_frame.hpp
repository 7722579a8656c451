#pragma once

#include <brindel/frame_loop.hpp>
#include <brindel/geometry.hpp>
#include <cstdint>
#include <vector>

#include "present/presenter.hpp"

namespace brindel::sdl {

// What presenters share that keep their own copy of the frames, in memory the window system
// reads the window's pixels from: they copy in only what a frame repainted, and show its damage.

// Pixels of such a copy, up to a size.
struct Room {
  int width = 0;
  int height = 0;
  friend bool operator==(Room, Room) = default;
};

// The room for `frame`: `now` while the frame fits and fills more than a quarter of it, otherwise
// the frame's size and half as much again, so that a window dragged larger makes new storage only
// every few steps.
Room roomFor(const Image& frame, Room now);

// What to copy of `frame` into a copy that holds the frame before it (its repainted rectangles)
// or does not (all of it), in the image's pixels.
std::vector<PixelRect> pixelsToCopy(const Frame& frame, bool holdsFrameBefore);

// Copies `area` of the frame into 32-bit pixels with rows `stride` bytes apart, at the same place:
// the frame's words, 0xAARRGGBB, are the XRGB that X11's 24-bit visuals and Windows' 32-bit DIBs
// take.
void copyPixels(const Image& frame, PixelRect area, std::uint8_t* to, long stride);

// Has `presenter`, just taking over from another, show all of the frame.
void presentWhole(Presenter& presenter, const Frame& frame);

}  // namespace brindel::sdl
