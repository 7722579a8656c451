#pragma once

#include <cstdint>

namespace brindel {

// Memory for images' pixels other than their own: a window system's memory that it shows a window
// from, so that frames are painted where they are shown and never copied. An image that has one
// takes its blocks from it (Image's constructor says how it falls back when it cannot).
// AddressSanitizer sees stray accesses in a lent block only where the storage takes it from the
// heap (the tests' does); a window system's shared memory is outside its view.
class PixelStorage {
 public:
  virtual ~PixelStorage() = default;
  // A block of `rows` rows `stride` bytes apart, or null where none can be had.
  virtual std::uint8_t* allocate(int stride, int rows) = 0;
  // Gives back a block `allocate` made, once nothing draws into it any more.
  virtual void release(std::uint8_t* block) = 0;
  // Returns once the platform has stopped reading the blocks, so that they may be drawn into:
  // what was shown last may still be on its way to the screen. The toolkit calls it before it
  // paints a frame; the platform's side only says when it is done.
  virtual void waitUntilWritable() = 0;
};

}  // namespace brindel
