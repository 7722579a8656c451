// Text laid into pixels from cached glyph masks against cairo drawing the same glyphs itself
// (from a face of its own, with the engine's font options): the two must be the same pixels.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include <gtest/gtest.h>

#include <brindel/text.hpp>
#include <numbers>
#include <optional>
#include FT_FREETYPE_H

#include "image_compare.hpp"
#include "image_surface.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

constexpr Size canvasSize{160, 90};
constexpr Color background = Color::rgb(0xFAFAFA);

struct Clip {
  Rect area;
  Shape shape;
};

struct TextCase {
  const char* name;
  std::string text;
  TextStyle style;
  double scale = 1;
  Offset origin;
  double maxWidth = infinity;
  std::optional<Clip> clip{};  // set on both the canvas and cairo before the text is drawn
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// Cairo's own drawing of a laid-out paragraph, placed as the engine places it.
class CairoText {
 public:
  explicit CairoText(FontWeight weight) {
    const auto fonts = TextEngine::builtInFonts();
    const auto bytes = weight == FontWeight::medium ? fonts.medium : fonts.regular;
    FT_Init_FreeType(&library_);
    FT_New_Memory_Face(library_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face_);
    cairoFace_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
  }
  ~CairoText() {
    cairo_font_face_destroy(cairoFace_);
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  CairoText(const CairoText&) = delete;
  CairoText& operator=(const CairoText&) = delete;

  void draw(cairo_t* cr, const TextLayout& paragraph, Offset origin, double scale) const {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_matrix_t fontMatrix;
    cairo_matrix_t deviceMatrix;
    cairo_matrix_init_scale(&fontMatrix, paragraph.style.fontSize, paragraph.style.fontSize);
    cairo_matrix_init_scale(&deviceMatrix, scale, scale);
    cairo_scaled_font_t* font =
        cairo_scaled_font_create(cairoFace_, &fontMatrix, &deviceMatrix, options);
    cairo_set_scaled_font(cr, font);
    const Color c = paragraph.style.color;
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    double top = origin.y;
    for (const TextLine& line : paragraph.lines) {
      const double indent =
          paragraph.align == TextAlign::centre ? (paragraph.size.width - line.width) / 2 : 0;
      std::vector<cairo_glyph_t> glyphs;
      for (const PlacedGlyph& g : line.glyphs) {
        glyphs.push_back({g.index, origin.x + indent + g.x, top + paragraph.baseline});
      }
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
      top += paragraph.style.lineHeight;
    }
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  cairo_font_face_t* cairoFace_ = nullptr;
};

Image blank(double scale) {
  Image image(static_cast<int>(canvasSize.width * scale),
              static_cast<int>(canvasSize.height * scale));
  DrawingCache cache;
  Canvas canvas(image, scale, cache);
  canvas.fill(background);
  return image;
}

class TextPixels : public ::testing::TestWithParam<TextCase> {
 protected:
  static TextEngine& engine() {
    static std::unique_ptr<TextEngine> made = [] {
      std::string error;
      return TextEngine::create(error);
    }();
    return *made;
  }
};

TEST_P(TextPixels, MatchCairoDrawingTheSameGlyphs) {
  const TextCase& c = GetParam();
  const TextLayout paragraph = engine().layout(c.text, c.style, c.maxWidth, TextAlign::centre);

  Image ours = blank(c.scale);
  {
    DrawingCache cache;
    Canvas canvas(ours, c.scale, cache);
    if (c.clip) canvas.clip(c.clip->area, c.clip->shape);
    engine().paint(canvas, paragraph, c.origin);
  }
  Image theirs = blank(c.scale);
  {
    cairo_surface_t* surface = detail::cairoSurfaceFor(theirs);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, c.scale, c.scale);
    if (c.clip) {
      const Rect a = c.clip->area;
      if (c.clip->shape.kind == Shape::Kind::circle) {
        cairo_arc(cr, a.centre().x, a.centre().y, a.width / 2, 0, 2 * std::numbers::pi);
      } else {
        cairo_rectangle(cr, a.left, a.top, a.width, a.height);
      }
      cairo_clip(cr);
    }
    CairoText(c.style.weight).draw(cr, paragraph, c.origin, c.scale);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  }
  const ImageDifference d = compareImages(ours, theirs, 0);
  EXPECT_EQ(d.differingPixels, 0) << "largest channel delta " << d.largestChannelDelta;
  // The text is there at all: drawing nothing would also match nothing drawn.
  EXPECT_GT(compareImages(ours, blank(c.scale), 0).differingPixels, 20);
}

const TextStyle title{.fontSize = 20, .weight = FontWeight::medium, .lineHeight = 28};
const TextStyle body{.fontSize = 14, .lineHeight = 20};
const TextStyle count{.fontSize = 34, .lineHeight = 40, .color = Color::rgb(0x1565C0)};
// Letters pressed together until their masks overlap, which cairo adds up before colouring.
const TextStyle pressed{.fontSize = 24, .lineHeight = 30, .letterSpacing = -6};
// At scale 2 a line of these outgrows the font's cache of glyph masks, which lets go of the
// line's first glyphs while its last are drawn; at twice the size one glyph is larger than all of
// the cache. Each must still be drawn.
const TextStyle huge{.fontSize = 300, .lineHeight = 320};
const TextStyle larger{.fontSize = 600, .lineHeight = 640};

INSTANTIATE_TEST_SUITE_P(
    Text, TextPixels,
    ::testing::Values(
        TextCase{.name = "title_on_whole_pixels",
                 .text = "Brindel Demo Home Page",
                 .style = title,
                 .origin = {4, 10}},
        // Centred text lands on half pixels, which cairo rounds up.
        TextCase{.name = "count_on_half_pixels",
                 .text = "1234567890",
                 .style = count,
                 .origin = {6.5, 20.5}},
        TextCase{.name = "fractional_origin_at_scale_two",
                 .text = "42",
                 .style = count,
                 .scale = 2,
                 .origin = {3.3, 7.7}},
        TextCase{.name = "wrapped_and_centred_at_scale_one_and_a_half",
                 .text = "You have pushed the button this many times:",
                 .style = body,
                 .scale = 1.5,
                 .origin = {5.25, 3.75},
                 .maxWidth = 120},
        TextCase{
            .name = "overlapping_letters", .text = "WAVE ffj", .style = pressed, .origin = {8, 20}},
        TextCase{
            .name = "left_of_the_image", .text = "Increment", .style = title, .origin = {-2.5, 30}},
        // Half a logical pixel is a whole device pixel at scale 2.
        TextCase{.name = "under_a_rectangle_clip",
                 .text = "1234567890",
                 .style = count,
                 .scale = 2,
                 .origin = {6, 20},
                 .clip = Clip{{30.5, 25, 60, 20}, Shape::rectangle()}},
        // Cut by a round clip, only cairo can draw it; inside one, pixels are written.
        TextCase{.name = "cut_by_a_circle_clip",
                 .text = "8888",
                 .style = count,
                 .origin = {10, 20},
                 .clip = Clip{{20, 10, 50, 50}, Shape::circle()}},
        TextCase{.name = "a_line_larger_than_the_glyph_cache",
                 .text = "WAVE MW",
                 .style = huge,
                 .scale = 2,
                 .origin = {-40, -60}},
        TextCase{.name = "a_glyph_larger_than_the_glyph_cache",
                 .text = "W",
                 .style = larger,
                 .scale = 2,
                 .origin = {-120, -260}},
        TextCase{.name = "inside_a_circle_clip",
                 .text = "8",
                 .style = body,
                 .origin = {40, 30},
                 .clip = Clip{{20, 10, 60, 60}, Shape::circle()}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
