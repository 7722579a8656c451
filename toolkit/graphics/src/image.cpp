#include <algorithm>
#include <brindel/diagnostic.hpp>
#include <brindel/image.hpp>
#include <brindel/pixel_storage.hpp>
#include <cstdlib>
#include <utility>

// GCC says it builds for AddressSanitizer with a macro, clang 14 through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define BRINDEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDEL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(_WIN32) || defined(BRINDEL_ADDRESS_SANITIZER)
#define BRINDEL_PIXELS_FROM_THE_HEAP 1
#else
#include <sys/mman.h>
#endif

#include "image_surface.hpp"

namespace brindel {

namespace {

// The largest side cairo draws into.
constexpr int maxSide = 32767;

// Pixels mapped from the system on their own, never from the heap. glibc's malloc maps a large
// block by itself, but once such a block is freed it serves blocks up to that size (up to
// 32 MB) from the heap, which keeps their pages after they are freed: after a window had been
// large, every frame of the sizes it passed through would stay resident. Windows' heap already
// gives blocks this large to the system and takes them back. Under AddressSanitizer they come
// from its allocator, so that a stray access within a frame's pages is caught too.
std::uint8_t* zeroedPixels(std::size_t bytes) {
#ifdef BRINDEL_PIXELS_FROM_THE_HEAP
  return static_cast<std::uint8_t*>(std::calloc(bytes, 1));
#else
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
#endif
}

}  // namespace

void Image::Free::operator()(std::uint8_t* p) const {
  if (storage != nullptr) return storage->release(p);
#ifdef BRINDEL_PIXELS_FROM_THE_HEAP
  std::free(p);
#else
  munmap(p, bytes);
#endif
}

Image::Image(int width, int height) { allocate(width, height, nullptr); }

Image::Image(int width, int height, PixelStorage& storage) {
  if (!allocate(width, height, &storage)) allocate(width, height, nullptr);
}

bool Image::allocate(int width, int height, PixelStorage* storage) {
  if (width < 0 || height < 0 || width > maxSide || height > maxSide) return false;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  std::uint8_t* block = nullptr;
  if (bytes > 0) {
    block = storage != nullptr ? storage->allocate(stride, height) : zeroedPixels(bytes);
    if (block == nullptr) return false;
  }
  pixels_ = std::unique_ptr<std::uint8_t, Free>(block, Free{bytes, storage});
  width_ = width;
  height_ = height;
  stride_ = stride;
  rows_ = height;
  storage_ = storage;
  return true;
}

namespace {

int withRoomToSpare(int side) { return std::min(maxSide, side + side / 2); }

}  // namespace

// Short of memory, the size alone may still be had; and a storage without room for either gives
// way to the system's memory for good, so that it is not asked again at every size.
Image Image::relocated(int width, int height) const {
  Image moved;
  moved.storage_ = storage_;
  for (PixelStorage* from : {storage_, static_cast<PixelStorage*>(nullptr)}) {
    if (moved.allocate(withRoomToSpare(width), withRoomToSpare(height), from) ||
        moved.allocate(std::min(width, maxSide), std::min(height, maxSide), from) ||
        from == nullptr)
      break;
  }
  return moved;
}

bool Image::resize(int width, int height) {
  if (width == width_ && height == height_) return true;
  const long needed = static_cast<long>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width));
  const bool fits = width >= 0 && height >= 0 && needed <= stride_ && height <= rows_;
  const bool wasteful = needed * height * 4 <= static_cast<long>(stride_) * rows_ && rows_ > 0;
  if (fits && !wasteful) {
    width_ = width;
    height_ = height;
    return true;
  }
  Image moved = relocated(width, height);
  if (moved.data() == nullptr && width > 0 && height > 0) {
    width_ = std::min(width, stride_ / 4);
    height_ = std::min(height, rows_);
    return false;
  }
  const int keptRows = std::min(height, height_);
  const auto keptBytes = static_cast<std::size_t>(std::min(width, width_)) * 4;
  for (int y = 0; y < keptRows && moved.data() != nullptr; ++y) {
    std::copy_n(data() + static_cast<long>(y) * stride_, keptBytes,
                moved.data() + static_cast<long>(y) * moved.stride_);
  }
  if (moved.data() != nullptr || width == 0 || height == 0) {
    moved.width_ = std::clamp(width, 0, moved.width_);
    moved.height_ = std::clamp(height, 0, moved.height_);
  }
  *this = std::move(moved);
  return true;
}

namespace {

// The image cairo read from a PNG file, which this takes over; nothing when reading failed.
std::optional<Image> imageFrom(cairo_surface_t* loaded) {
  if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(loaded);
    return std::nullopt;
  }
  // Normalise to ARGB32 so that pixels compare word for word whatever the file held.
  Image image(cairo_image_surface_get_width(loaded), cairo_image_surface_get_height(loaded));
  cairo_surface_t* target = detail::cairoSurfaceFor(image);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, loaded, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(loaded);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  return image;
}

}  // namespace

std::optional<Image> Image::readPng(const std::string& path) {
  return imageFrom(cairo_image_surface_create_from_png(path.c_str()));
}

std::optional<Image> Image::decodePng(std::span<const std::uint8_t> bytes) {
  auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto& rest = *static_cast<std::span<const std::uint8_t>*>(closure);
    if (length > rest.size()) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(rest.begin(), length, data);
    rest = rest.subspan(length);
    return CAIRO_STATUS_SUCCESS;
  };
  return imageFrom(cairo_image_surface_create_from_png_stream(read, &bytes));
}

Image Image::copy() const {
  Image image(width(), height());
  for (int y = 0; y < height() && image.data() != nullptr; ++y) {
    std::copy_n(data() + static_cast<long>(y) * stride(), static_cast<std::size_t>(width()) * 4,
                image.data() + static_cast<long>(y) * image.stride());
  }
  return image;
}

Image::Image(Image&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      rows_(std::exchange(other.rows_, 0)),
      storage_(std::exchange(other.storage_, nullptr)),
      pixels_(std::move(other.pixels_)) {}

Image& Image::operator=(Image&& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(stride_, other.stride_);
  std::swap(rows_, other.rows_);
  std::swap(storage_, other.storage_);
  std::swap(pixels_, other.pixels_);
  return *this;
}

Image::~Image() = default;

bool Image::writePng(const std::string& path) const {
  // cairo only reads the pixels to write them.
  cairo_surface_t* source = detail::cairoSurfaceFor(const_cast<Image&>(*this));
  const cairo_status_t status = cairo_surface_write_to_png(source, path.c_str());
  cairo_surface_destroy(source);
  if (status != CAIRO_STATUS_SUCCESS) {
    printDiagnostic("brindel: cannot write ", path, ": ", cairo_status_to_string(status));
    return false;
  }
  return true;
}

}  // namespace brindel
