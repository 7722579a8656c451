#pragma once

#include <cairo.h>

#include <map>

namespace brindel {

// A font at one size and device pixel ratio, with the glyphs drawn at it so far kept as 8-bit
// coverage images, so that frames lay glyphs into the pixels themselves rather than through
// cairo's whole drawing path. cairo places glyphs on whole pixels, so a glyph always comes out
// the same, and the masks are cairo's own drawing of it.
class GlyphFont {
 public:
  // Takes over `font`, made for the device scale `scale`.
  GlyphFont(cairo_scaled_font_t* font, double scale);
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;
  ~GlyphFont();

  struct Coverage {
    cairo_surface_t* mask = nullptr;  // none for a glyph that covers nothing (a space)
    int left = 0;                     // of the mask, in device px from the glyph's origin
    int top = 0;
  };
  const Coverage& glyph(unsigned index);
  cairo_scaled_font_t* cairoFont() const { return font_; }

 private:
  cairo_scaled_font_t* font_;
  double scale_;
  std::map<unsigned, Coverage> glyphs_;
};

}  // namespace brindel
