#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace brindel {

// An owned ARGB32 pixel buffer (premultiplied, native-endian 0xAARRGGBB words), the target
// of every frame and the unit of comparison in tests.
class Image {
 public:
  Image(int width, int height);
  static std::optional<Image> readPng(const std::string& path);
  // Copies are made on purpose only: a frame is large.
  Image copy() const;

  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  int width() const;
  int height() const;
  int stride() const;
  std::uint32_t pixel(int x, int y) const;
  const std::uint8_t* data() const;
  cairo_surface_t* surface() const { return surface_; }

  // Returns false with the reason on stderr when the file cannot be written.
  bool writePng(const std::string& path) const;

 private:
  explicit Image(cairo_surface_t* adopted);
  cairo_surface_t* surface_;
};

}  // namespace brindel
