#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>

#include <brindel/text.hpp>

#include "embedded_fonts.hpp"
#include "glyph_font.hpp"
#include "recently_used_cache.hpp"
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace brindel {

namespace {

// cairo may keep a font face alive in its own caches after we let go of it, so the FreeType
// face (and the library under it) are released by cairo's destroy callback, not by us.
struct FreeTypeOwner {
  std::shared_ptr<FT_LibraryRec_> library;
  FT_Face face = nullptr;
};

const cairo_user_data_key_t ownerKey{};

void releaseOwner(void* data) {
  auto* owner = static_cast<FreeTypeOwner*>(data);
  FT_Done_Face(owner->face);
  delete owner;
}

struct Face {
  hb_font_t* shaper = nullptr;
  cairo_font_face_t* drawer = nullptr;
  double unitsPerEm = 2048;
  double ascender = 0;   // font units, positive up
  double descender = 0;  // font units, negative down
};

struct ShapedGlyph {
  unsigned index;
  double advance;  // font units
  unsigned cluster;
};

struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;
};

}  // namespace

struct TextEngine::Faces {
  std::array<Face, 2> byWeight;
  // Sized fonts by weight, size and scale: finding one each paint is what cairo's own font
  // selection would cost. A screen uses a few sizes of its type scale at one scale; eight fonts
  // hold those at two scales (a window moving between monitors), each with its glyphs and what
  // cairo and FreeType keep for it.
  static constexpr std::size_t fontCost = GlyphFont::glyphBudget + (std::size_t{64} << 10);
  static constexpr std::size_t sizedBudget = 8 * fontCost;
  using SizedKey = std::tuple<FontWeight, double, double>;
  detail::RecentlyUsedCache<SizedKey, GlyphFont> sized{sizedBudget};
  cairo_font_options_t* options = nullptr;

  Faces() : options(cairo_font_options_create()) {
    // Fixed options: frames must come out the same on every machine and at every scale.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  }
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;
  ~Faces() {
    sized.clear();
    cairo_font_options_destroy(options);
    for (Face& f : byWeight) {
      if (f.shaper != nullptr) hb_font_destroy(f.shaper);
      if (f.drawer != nullptr) cairo_font_face_destroy(f.drawer);
    }
  }
  const Face& operator[](FontWeight w) const { return byWeight[static_cast<std::size_t>(w)]; }

  std::shared_ptr<GlyphFont> sizedFont(FontWeight weight, double size, double scale) {
    const SizedKey key{weight, size, scale};
    if (auto found = sized.find(key)) return found;
    cairo_matrix_t fontMatrix;
    cairo_matrix_t deviceMatrix;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_scale(&deviceMatrix, scale, scale);
    cairo_scaled_font_t* font =
        cairo_scaled_font_create((*this)[weight].drawer, &fontMatrix, &deviceMatrix, options);
    return sized.insert(key, std::make_shared<GlyphFont>(font, scale), fontCost);
  }
};

namespace {

bool openFace(const std::shared_ptr<FT_LibraryRec_>& library, std::span<const unsigned char> bytes,
              Face& face, std::string& error) {
  FT_Face ftFace = nullptr;
  if (FT_New_Memory_Face(library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                         &ftFace) != 0) {
    error = "a font could not be opened by FreeType (damaged or not a font file)";
    return false;
  }
  face.drawer = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  auto* owner = new FreeTypeOwner{library, ftFace};
  if (cairo_font_face_set_user_data(face.drawer, &ownerKey, owner, releaseOwner) !=
      CAIRO_STATUS_SUCCESS) {
    releaseOwner(owner);
    error = "cairo could not adopt the built-in Roboto font";
    return false;
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* hbFace = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  face.unitsPerEm = hb_face_get_upem(hbFace);
  face.shaper = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  hb_font_set_scale(face.shaper, static_cast<int>(face.unitsPerEm),
                    static_cast<int>(face.unitsPerEm));
  hb_font_extents_t extents{};
  hb_font_get_h_extents(face.shaper, &extents);
  face.ascender = extents.ascender;
  face.descender = extents.descender;
  return true;
}

// `buffer` is one kept for every shaping, emptied here, so that shaping allocates nothing of its
// own once the buffer has grown to the longest text.
ShapedRun shape(const Face& face, const std::string& text, hb_buffer_t* buffer) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0,
                     static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.shaper, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  ShapedRun run;
  run.glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    run.glyphs.push_back(
        {infos[i].codepoint, static_cast<double>(positions[i].x_advance), infos[i].cluster});
  }
  return run;
}

// A word is the glyphs between two spaces; `spaceAfter` is the advance of the space that ends it.
struct Word {
  std::size_t first = 0;
  std::size_t end = 0;
  double width = 0;
  double spaceAfter = 0;
};

std::vector<Word> splitWords(const ShapedRun& run, const std::string& text, double unitToPx,
                             double letterSpacing) {
  std::vector<Word> words;
  Word current;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    const ShapedGlyph& g = run.glyphs[i];
    const double advance = g.advance * unitToPx + letterSpacing;
    if (text[g.cluster] == ' ') {
      current.end = i;
      current.spaceAfter = advance;
      words.push_back(current);
      current = Word{i + 1, i + 1, 0, 0};
    } else {
      current.width += advance;
    }
  }
  current.end = run.glyphs.size();
  words.push_back(current);
  return words;
}

// Where a placed glyph ends on its line, and the cluster (the characters) it was shaped from.
struct GlyphEnd {
  unsigned cluster;
  double end;
};

// Drops whole clusters from the end of `line` until it and `mark` fit `maxWidth`, then puts
// `mark` after what is left. A width too small for the mark alone leaves the mark alone: it still
// tells that there was text here.
void endInEllipsis(TextLine& line, std::vector<GlyphEnd>& ends, const TextLine& mark,
                   double maxWidth) {
  double end = line.width;
  while (!ends.empty() && end + mark.width > maxWidth) {
    const unsigned cluster = ends.back().cluster;
    while (!ends.empty() && ends.back().cluster == cluster) {
      ends.pop_back();
      line.glyphs.pop_back();
    }
    end = ends.empty() ? 0 : ends.back().end;
  }
  for (const PlacedGlyph& g : mark.glyphs) line.glyphs.push_back({g.index, end + g.x});
  line.width = end + mark.width;
}

}  // namespace

// Shaped runs by text and weight. A counter shows a new text at every press, so the cache keeps
// only the most recently used runs instead of every text ever shown: a few hundred texts of a
// screen's length (a run of 20 glyphs takes under 1 kB with its text and bookkeeping).
struct TextEngine::Runs {
  static constexpr std::size_t budget = std::size_t{256} << 10;
  using Key = std::pair<std::string, FontWeight>;
  detail::RecentlyUsedCache<Key, const ShapedRun> recent{budget};
  hb_buffer_t* buffer = hb_buffer_create();

  Runs() = default;
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
  ~Runs() { hb_buffer_destroy(buffer); }

  // Held by the caller, so that finding another run (an ellipsis) cannot let go of it.
  std::shared_ptr<const ShapedRun> find(const std::string& text, const Face& face,
                                        FontWeight weight) {
    Key key{text, weight};
    if (auto found = recent.find(key)) return found;
    auto run = std::make_shared<const ShapedRun>(shape(face, text, buffer));
    const std::size_t bytes = run->glyphs.capacity() * sizeof(ShapedGlyph) + text.size();
    return recent.insert(std::move(key), std::move(run), bytes);
  }
};

TextEngine::TextEngine(std::unique_ptr<Faces> faces)
    : faces_(std::move(faces)), runs_(std::make_unique<Runs>()) {}

TextEngine::~TextEngine() = default;

TextEngine::Fonts TextEngine::builtInFonts() {
  return {embedded::robotoRegular, embedded::robotoMedium};
}

std::unique_ptr<TextEngine> TextEngine::create(std::string& error) {
  return create(builtInFonts(), error);
}

std::unique_ptr<TextEngine> TextEngine::create(Fonts fonts, std::string& error) {
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) {
    error = "FreeType could not be initialised";
    return nullptr;
  }
  std::shared_ptr<FT_LibraryRec_> library(raw, FT_Done_FreeType);
  auto faces = std::make_unique<Faces>();
  if (!openFace(library, fonts.regular, faces->byWeight[0], error) ||
      !openFace(library, fonts.medium, faces->byWeight[1], error)) {
    return nullptr;
  }
  return std::unique_ptr<TextEngine>(new TextEngine(std::move(faces)));
}

std::size_t TextEngine::cachedRuns() const { return runs_->recent.size(); }

TextLayout TextEngine::layout(const std::string& text, const TextStyle& style, double maxWidth,
                              TextAlign align) {
  const Face& face = (*faces_)[style.weight];
  const std::shared_ptr<const ShapedRun> held = runs_->find(text, face, style.weight);
  const ShapedRun& run = *held;
  const double unitToPx = style.fontSize / face.unitsPerEm;

  TextLayout paragraph;
  paragraph.style = style;
  paragraph.align = align;
  const double glyphHeight = (face.ascender - face.descender) * unitToPx;
  paragraph.baseline = (style.lineHeight - glyphHeight) / 2 + face.ascender * unitToPx;

  const std::size_t lineLimit = style.maxLines.value_or(std::numeric_limits<std::size_t>::max());
  if (lineLimit == 0) return paragraph;
  const bool ellipsis = style.overflow == TextOverflow::ellipsis;
  // Beside each line, where each of its glyphs ends and which cluster it belongs to, so that a
  // line can be cut between whole clusters; kept only for text that may be cut.
  std::vector<std::vector<GlyphEnd>> ends;
  TextLine line;
  std::vector<GlyphEnd> lineEnds;
  line.glyphs.reserve(run.glyphs.size());
  double pen = 0;
  for (const Word& word : splitWords(run, text, unitToPx, style.letterSpacing)) {
    const bool lastAllowed = paragraph.lines.size() + 1 == lineLimit;
    // The last line allowed takes the rest of the text when it is to be cut with an ellipsis:
    // a title cut mid-word shows more of itself than one cut at the last space that fits.
    const bool fits =
        line.glyphs.empty() || pen + word.width <= maxWidth || (ellipsis && lastAllowed);
    if (!fits) {
      if (lastAllowed) break;
      paragraph.lines.push_back(std::move(line));
      if (ellipsis) ends.push_back(std::move(lineEnds));
      line = TextLine{};
      lineEnds.clear();
      pen = 0;
    }
    for (std::size_t i = word.first; i < word.end; ++i) {
      line.glyphs.push_back({run.glyphs[i].index, pen});
      pen += run.glyphs[i].advance * unitToPx + style.letterSpacing;
      if (ellipsis) lineEnds.push_back({run.glyphs[i].cluster, pen});
    }
    line.width = pen;
    pen += word.spaceAfter;
  }
  paragraph.lines.push_back(std::move(line));
  if (ellipsis) ends.push_back(std::move(lineEnds));

  // Shaped only when a line is cut, so that text that fits costs nothing more.
  auto shapeEllipsis = [&] {
    // Fonts without the ellipsis character get three full stops, which every font has.
    std::shared_ptr<const ShapedRun> marks = runs_->find("\u2026", face, style.weight);
    const bool missing = std::any_of(marks->glyphs.begin(), marks->glyphs.end(),
                                     [](const ShapedGlyph& g) { return g.index == 0; });
    if (missing) marks = runs_->find("...", face, style.weight);
    TextLine mark;
    for (const ShapedGlyph& g : marks->glyphs) {
      mark.glyphs.push_back({g.index, mark.width});
      mark.width += g.advance * unitToPx + style.letterSpacing;
    }
    return mark;
  };
  if (ellipsis) {
    std::optional<TextLine> mark;
    for (std::size_t i = 0; i < paragraph.lines.size(); ++i) {
      if (!(paragraph.lines[i].width > maxWidth)) continue;
      if (!mark) mark = shapeEllipsis();
      endInEllipsis(paragraph.lines[i], ends[i], *mark, maxWidth);
    }
  }

  double widest = 0;
  for (const TextLine& l : paragraph.lines) widest = std::max(widest, l.width);
  paragraph.size = {widest, style.lineHeight * static_cast<double>(paragraph.lines.size())};
  return paragraph;
}

void TextEngine::paint(Canvas& canvas, const TextLayout& paragraph, Offset origin) const {
  const std::shared_ptr<GlyphFont> font = faces_->sizedFont(
      paragraph.style.weight, paragraph.style.fontSize, canvas.devicePixelRatio());
  std::vector<Glyph> glyphs;
  double top = origin.y;
  // Line by line, as cairo would draw them.
  for (const TextLine& line : paragraph.lines) {
    const double indent =
        paragraph.align == TextAlign::centre ? (paragraph.size.width - line.width) / 2 : 0;
    glyphs.clear();
    for (const PlacedGlyph& g : line.glyphs) {
      glyphs.push_back({g.index, {origin.x + indent + g.x, top + paragraph.baseline}});
    }
    canvas.fillGlyphs(*font, glyphs, paragraph.style.color);
    top += paragraph.style.lineHeight;
  }
}

}  // namespace brindel
