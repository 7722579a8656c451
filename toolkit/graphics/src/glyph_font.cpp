/*
 * Draws single glyphs of a cairo scaled font into A8 coverage masks at the frame's scale and keeps
 * each mask by glyph index, so later lines reuse it. On a miss, glyph draws the glyph and hands it
 * to glyphs_ with the bytes its mask occupies. Coverage's left and top place the mask relative to
 * the pen in device pixels.
 */
#include "glyph_font.hpp"

#include <cmath>

namespace brindel {

namespace {

std::shared_ptr<const GlyphFont::Coverage> drawGlyph(cairo_scaled_font_t* font, unsigned index,
                                                     double scale) {
  cairo_glyph_t glyph{index, 0, 0};
  cairo_text_extents_t ink{};
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &ink);
  // Glyphs without ink get a null mask, which the canvas skips.
  if (ink.width <= 0 || ink.height <= 0) {
    return std::make_shared<const GlyphFont::Coverage>(nullptr, 0, 0);
  }
  // A pixel of room on every side: the extents are the outline's, not its anti-aliased edge's.
  const int left = static_cast<int>(std::floor(ink.x_bearing * scale)) - 1;
  const int top = static_cast<int>(std::floor(ink.y_bearing * scale)) - 1;
  const int right = static_cast<int>(std::ceil((ink.x_bearing + ink.width) * scale)) + 1;
  const int bottom = static_cast<int>(std::ceil((ink.y_bearing + ink.height) * scale)) + 1;
  // With x_bearing 0.3, width 4 and scale 2, left is floor(0.6)-1 = -1 and right is ceil(8.6)+1 =
  // 10, so the mask is 11 pixels wide.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
  cairo_t* cr = cairo_create(mask);
  // The same transformation as the frame's, so that cairo uses this very sized font.
  cairo_scale(cr, scale, scale);
  cairo_set_scaled_font(cr, font);
  // Divided by scale because cr's user space is scaled.
  glyph.x = -left / scale;
  glyph.y = -top / scale;
  cairo_show_glyphs(cr, &glyph, 1);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  return std::make_shared<const GlyphFont::Coverage>(mask, left, top);
}

}  // namespace

GlyphFont::GlyphFont(cairo_scaled_font_t* font, double scale) : font_(font), scale_(scale) {}

// The destructor drops the font reference the constructor took over.
GlyphFont::~GlyphFont() { cairo_scaled_font_destroy(font_); }

std::shared_ptr<const GlyphFont::Coverage> GlyphFont::glyph(unsigned index) {
  if (auto found = glyphs_.find(index)) return found;
  auto drawn = drawGlyph(font_, index, scale_);
  const std::size_t bytes =
      drawn->mask == nullptr
          ? 0
          : static_cast<std::size_t>(cairo_image_surface_get_stride(drawn->mask)) *
                static_cast<std::size_t>(cairo_image_surface_get_height(drawn->mask));
  return glyphs_.insert(index, std::move(drawn), bytes);
}

}  // namespace brindel
