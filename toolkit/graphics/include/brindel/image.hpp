#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace brindel {

class PixelStorage;

// An owned ARGB32 pixel buffer (premultiplied, native-endian 0xAARRGGBB words), the target
// of every frame and the unit of comparison in tests.
class Image {
 public:
  // A side beyond 32,767 pixels, more than cairo draws into, makes an empty image.
  Image(int width, int height);
  // The same with its pixels in `storage`, which outlives the image, for as long as that has
  // room for them: once it has none, the image keeps to memory of its own, as a copy does.
  Image(int width, int height, PixelStorage& storage);
  static std::optional<Image> readPng(const std::string& path);
  // The same from a PNG file's bytes in memory (an image built into the program).
  static std::optional<Image> decodePng(std::span<const std::uint8_t> bytes);
  // Copies are made on purpose only: a frame is large.
  Image copy() const;
  // Takes another size, keeping every pixel that stays inside the image where it was; pixels
  // that come into it hold whatever the storage held, to be painted over. The storage grows only
  // when it must, and then with room to spare, so that a frame following a window dragged larger
  // is not copied at every step; it is given back when the image falls to a quarter of it.
  // Short of memory, it grows by exactly what the size needs; where even that cannot be had, it
  // takes as much of the size as its storage holds (its top left) and returns false.
  [[nodiscard]] bool resize(int width, int height);

  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes from one row to the next.
  int stride() const { return stride_; }
  std::uint32_t pixel(int x, int y) const {
    return reinterpret_cast<const std::uint32_t*>(data() + static_cast<long>(y) * stride())[x];
  }
  const std::uint8_t* data() const { return pixels_.get(); }
  // Pixels written here while a Canvas draws into the image may be drawn over unseen.
  std::uint8_t* data() { return pixels_.get(); }

  // Returns false with the reason on stderr when the file cannot be written.
  bool writePng(const std::string& path) const;

 private:
  Image() = default;
  // Takes pixels for the size from `storage`, or from the system where that is null; false,
  // leaving the image as it was, where none can be had.
  bool allocate(int width, int height, PixelStorage* storage);
  // New pixels for `resize`, with room to spare while memory allows; empty where none can be had.
  Image relocated(int width, int height) const;

  // Frames' storage comes from the system and goes back to it when freed (image.cpp says why),
  // unless a PixelStorage lent it.
  struct Free {
    std::size_t bytes;
    PixelStorage* storage;
    void operator()(std::uint8_t* p) const;
  };
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int rows_ = 0;                     // rows the storage holds, at least height_
  PixelStorage* storage_ = nullptr;  // where new pixels come from; null: the system
  // Zeroed: a large frame's pages cost nothing until they are drawn on.
  std::unique_ptr<std::uint8_t, Free> pixels_;
};

}  // namespace brindel
