#include <cairo.h>

#include <algorithm>
#include <brindel/image.hpp>
#include <iostream>
#include <utility>

namespace brindel {

Image::Image(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

Image::Image(cairo_surface_t* adopted) : surface_(adopted) {}

std::optional<Image> Image::readPng(const std::string& path) {
  cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(loaded);
    return std::nullopt;
  }
  // Normalise to ARGB32 so that pixels compare word for word whatever the file held.
  Image image(cairo_image_surface_get_width(loaded), cairo_image_surface_get_height(loaded));
  cairo_t* cr = cairo_create(image.surface_);
  cairo_set_source_surface(cr, loaded, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(loaded);
  cairo_surface_flush(image.surface_);
  return image;
}

Image Image::copy() const {
  Image image(width(), height());
  cairo_surface_flush(surface_);
  std::copy_n(cairo_image_surface_get_data(surface_),
              static_cast<std::size_t>(stride()) * static_cast<std::size_t>(height()),
              cairo_image_surface_get_data(image.surface_));
  cairo_surface_mark_dirty(image.surface_);
  return image;
}

Image::Image(Image&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Image& Image::operator=(Image&& other) noexcept {
  std::swap(surface_, other.surface_);
  return *this;
}

Image::~Image() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

int Image::width() const { return cairo_image_surface_get_width(surface_); }
int Image::height() const { return cairo_image_surface_get_height(surface_); }
int Image::stride() const { return cairo_image_surface_get_stride(surface_); }

const std::uint8_t* Image::data() const { return cairo_image_surface_get_data(surface_); }

std::uint32_t Image::pixel(int x, int y) const {
  const auto* row =
      reinterpret_cast<const std::uint32_t*>(data() + static_cast<long>(y) * stride());
  return row[x];
}

bool Image::writePng(const std::string& path) const {
  const cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::cerr << "brindel: cannot write " << path << ": " << cairo_status_to_string(status) << "\n";
    return false;
  }
  return true;
}

}  // namespace brindel
