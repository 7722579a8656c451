#pragma once

#include <brindel/canvas.hpp>
#include <brindel/color.hpp>
#include <brindel/geometry.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindel {

enum class FontWeight { regular, medium };

// What becomes of text that does not fit: `visible` lets a word wider than the width stand out
// past it and leaves out lines past the limit silently; `ellipsis` cuts such a line and ends it in
// "…" within the width, so that the reader sees that something is missing.
enum class TextOverflow { visible, ellipsis };

// How a run of text looks, and how much of it may be shown. Line height is in logical px, as type
// scales give it. With a line limit and an ellipsis, the last line takes all the text that is
// left, cut where it stops fitting.
struct TextStyle {
  double fontSize = 14;
  FontWeight weight = FontWeight::regular;
  double lineHeight = 20;
  double letterSpacing = 0;
  Color color = colors::black.withOpacity(0.87);
  std::optional<std::size_t> maxLines{};
  TextOverflow overflow = TextOverflow::visible;

  TextStyle withColor(Color c) const {
    TextStyle copy = *this;
    copy.color = c;
    return copy;
  }
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

enum class TextAlign { start, centre };

struct PlacedGlyph {
  unsigned index;
  double x;
};

struct TextLine {
  std::vector<PlacedGlyph> glyphs;
  double width = 0;
};

// Text shaped and broken into lines for one width: what layout measures and paint draws.
struct TextLayout {
  std::vector<TextLine> lines;
  Size size;
  double baseline = 0;  // from the top of each line box
  TextStyle style;
  TextAlign align = TextAlign::start;
};

// Shapes with HarfBuzz and draws through the canvas from the Roboto faces built into the program.
// Shaped runs are cached by text and weight, the most recently used up to a budget of bytes, so
// an unchanged text is not shaped again.
class TextEngine {
 public:
  // The font files, regular and medium; by default the Roboto built into the program.
  struct Fonts {
    std::span<const unsigned char> regular;
    std::span<const unsigned char> medium;
  };
  static Fonts builtInFonts();
  // Fails (nullptr, reason in `error`) when the fonts cannot be opened.
  static std::unique_ptr<TextEngine> create(std::string& error);
  static std::unique_ptr<TextEngine> create(Fonts fonts, std::string& error);
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // Breaks at spaces so that lines fit `maxWidth`; a word wider than that stands alone, unless
  // the style's overflow says to cut it. At most the style's `maxLines` lines are kept.
  TextLayout layout(const std::string& text, const TextStyle& style, double maxWidth,
                    TextAlign align = TextAlign::start);
  void paint(Canvas& canvas, const TextLayout& paragraph, Offset origin) const;

  std::size_t cachedRuns() const;

 private:
  struct Faces;
  struct Runs;
  TextEngine(std::unique_ptr<Faces> faces);
  std::unique_ptr<Faces> faces_;
  std::unique_ptr<Runs> runs_;
};

}  // namespace brindel
