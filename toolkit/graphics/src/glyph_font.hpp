#pragma once

#include <cairo.h>

#include <memory>

#include "recently_used_cache.hpp"

namespace brindel {

// A font at one size and device pixel ratio, with the glyphs drawn at it kept as 8-bit coverage
// images up to a budget, so that frames lay glyphs into the pixels themselves rather than
// through cairo's whole drawing path. cairo places glyphs on whole pixels, so a glyph always
// comes out the same, and the masks are cairo's own drawing of it.
class GlyphFont {
 public:
  // Takes over `font`, made for the device scale `scale`.
  GlyphFont(cairo_scaled_font_t* font, double scale);
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;
  ~GlyphFont();

  // One glyph's mask, destroyed with it.
  struct Coverage {
    Coverage(cairo_surface_t* mask, int left, int top) : mask(mask), left(left), top(top) {}
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;
    ~Coverage() { cairo_surface_destroy(mask); }
    cairo_surface_t* mask;  // none for a glyph that covers nothing (a space)
    int left;               // of the mask, in device px from the glyph's origin
    int top;
  };
  // Valid for as long as it is held, so that a line's glyphs stay while later ones are drawn.
  std::shared_ptr<const Coverage> glyph(unsigned index);
  cairo_scaled_font_t* cairoFont() const { return font_; }

  // Every Latin-1 glyph of a title (20 px) at scale 2 takes about 150 kB: this keeps any screen's
  // text at one size and scale, and a long text in an unusual script its most recent glyphs.
  static constexpr std::size_t glyphBudget = std::size_t{512} << 10;
  // What the kept glyphs cost, in bytes.
  std::size_t bytes() const { return glyphs_.bytes(); }

 private:
  cairo_scaled_font_t* font_;
  double scale_;
  detail::RecentlyUsedCache<unsigned, const Coverage> glyphs_{glyphBudget};
};

}  // namespace brindel
