/*
 * Checks the text engine through what it returns and paints: breaking lines at a width, line
 * limits with and without an ellipsis, reuse and a byte bound in the shaped-run cache, tabular
 * digits and the medium weight's extra ink, and failure with a reason on damaged font data. Each
 * fixture test gets an engine of its own, so cache counts see only that test's layouts. The
 * ellipsis cases are one parameterised test that compares a limited layout against layouts of the
 * same text with the limit and ellipsis taken off.
 */
#include <gtest/gtest.h>

#include <brindel/text.hpp>
#include <optional>

using namespace brindel;

namespace {

struct TextTest : ::testing::Test {
  // ASSERT_* can only be used in functions that return void, so a failed creation is recorded with
  // EXPECT and the pointer, null in that case, is returned as it is.
  static std::unique_ptr<TextEngine> engine() {
    std::string error;
    auto made = TextEngine::create(error);
    EXPECT_TRUE(made) << error;
    return made;
  }
  // gtest builds the fixture anew for every test, so each test starts with an engine that has
  // cached nothing; the cache-count tests depend on this.
  std::unique_ptr<TextEngine> text = engine();
  const TextStyle body{.fontSize = 14, .lineHeight = 20};
  const std::string label = "You have pushed the button this many times:";
};

TEST(TextEngineFonts, DamagedFontDataFailsWithAReasonInsteadOfCrashing) {
  const std::vector<unsigned char> garbage(4096, 0x5A);
  const auto good = TextEngine::builtInFonts();
  // Three kinds of bad data: a regular face of 4096 repeated bytes, an empty medium face, and a
  // regular face cut to its first 1000 bytes. Each must give a null engine and an error that says
  // the font could not be opened.
  for (const TextEngine::Fonts& fonts :
       {TextEngine::Fonts{garbage, good.medium}, TextEngine::Fonts{good.regular, {}},
        TextEngine::Fonts{std::span(good.regular).first(1000), good.medium}}) {
    std::string error;
    EXPECT_EQ(TextEngine::create(fonts, error), nullptr);
    EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
  }
}

TEST_F(TextTest, OneLineWhenThereIsRoom) {
  const TextLayout wide = text->layout(label, body, infinity);
  ASSERT_EQ(wide.lines.size(), 1u);
  EXPECT_EQ(wide.size.height, 20);
  // Roboto at 14 px sets this label a little under 290 px wide.
  EXPECT_GT(wide.size.width, 250);
  EXPECT_LT(wide.size.width, 320);
  // The baseline lies inside the single 20 px line, below its upper half.
  EXPECT_GT(wide.baseline, 10);
  EXPECT_LT(wide.baseline, 20);
}

TEST_F(TextTest, WrapsAtSpacesToFitTheWidth) {
  const double full = text->layout(label, body, infinity).size.width;
  // Every width from just under the one-line width down to 60 forces a break. Height is lineHeight
  // times the line count, so three lines give 60.
  for (double width : {full - 1, full / 2, 120.0, 60.0}) {
    const TextLayout wrapped = text->layout(label, body, width);
    EXPECT_GT(wrapped.lines.size(), 1u) << "width " << width;
    EXPECT_LE(wrapped.size.width, width) << "width " << width;
    EXPECT_EQ(wrapped.size.height, 20.0 * wrapped.lines.size());
  }
  std::size_t glyphs = 0;
  for (const TextLine& line : text->layout(label, body, 60).lines) glyphs += line.glyphs.size();
  // The count expects all seven of the label's spaces to fall at breaks at 60 px and to get no
  // glyph, with one glyph for each other character.
  EXPECT_EQ(glyphs, label.size() - 7) << "every glyph but the seven spaces at breaks is kept";
}

TEST_F(TextTest, AWordWiderThanTheWidthStandsAloneAndEmptyTextHasOneLine) {
  // A word wider than the limit is not split: it keeps its full width and overflows. Empty text
  // still yields one line, zero wide and one line tall.
  const TextLayout narrow = text->layout("pushed", body, 5);
  ASSERT_EQ(narrow.lines.size(), 1u);
  EXPECT_GT(narrow.size.width, 5);
  const TextLayout empty = text->layout("", body, 100);
  EXPECT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.size, (Size{0, 20}));
}

// Laid out with a line limit and an ellipsis, text that fits is set as without them; text that
// does not ends in the ellipsis within the width, keeping as much of itself as fits.
struct EllipsisCase {
  std::string name;
  std::string text;
  TextStyle style;
  std::optional<double> width;  // none: exactly as wide as the whole text on one line
  // unchanged means the same glyphs and positions as without limit or ellipsis. cutToFit means the
  // last line ends in the ellipsis with some text before it. ellipsisAlone means the mark is the
  // only glyph. nothing means no lines at all.
  enum class Expect { unchanged, cutToFit, ellipsisAlone, nothing } expect;
  // Only cutToFit checks this count; the other expectations ignore it.
  std::size_t lines = 1;
  friend void PrintTo(const EllipsisCase& c, std::ostream* os) { *os << c.name; }
};

const TextStyle bodyStyle{.fontSize = 14, .lineHeight = 20};
const TextStyle oneLine{
    .fontSize = 14, .lineHeight = 20, .maxLines = 1, .overflow = TextOverflow::ellipsis};
const TextStyle twoLines{
    .fontSize = 14, .lineHeight = 20, .maxLines = 2, .overflow = TextOverflow::ellipsis};
const TextStyle titleLine{.fontSize = 20,
                          .weight = FontWeight::medium,
                          .lineHeight = 28,
                          .letterSpacing = 0.15,
                          .maxLines = 1,
                          .overflow = TextOverflow::ellipsis};
const std::string longLabel = "You have pushed the button this many times:";
const std::string barTitle = "Brindel Demo Home Page";

class TextEllipsis : public TextTest, public ::testing::WithParamInterface<EllipsisCase> {};

TEST_P(TextEllipsis, CutsWhatDoesNotFitAndEndsItInAnEllipsis) {
  const EllipsisCase& c = GetParam();
  TextStyle unlimited = c.style;
  // The same style with no line limit and visible overflow: the reference every case is measured
  // against.
  unlimited.maxLines.reset();
  unlimited.overflow = TextOverflow::visible;
  // With no width given, the limit is the text's own one-line width, so the text fits with no room
  // to spare.
  const double maxWidth = c.width ? *c.width : text->layout(c.text, unlimited, infinity).size.width;
  const TextLayout got = text->layout(c.text, c.style, maxWidth);
  // Laying out U+2026 on its own gives the ellipsis glyph's index and width, which the checks use
  // to recognise the mark at a line's end.
  const TextLayout mark = text->layout("\u2026", unlimited, infinity);
  ASSERT_EQ(mark.lines.at(0).glyphs.size(), 1u) << "the font has the ellipsis as one glyph";
  const unsigned ellipsisGlyph = mark.lines[0].glyphs[0].index;
  const double ellipsisWidth = mark.size.width;
  auto endsInEllipsis = [&](const TextLine& line) {
    return !line.glyphs.empty() && line.glyphs.back().index == ellipsisGlyph;
  };

  switch (c.expect) {
    case EllipsisCase::Expect::unchanged: {
      // Equality is exact, x positions included: the limit must not move any glyph when the text
      // fits.
      const TextLayout plain = text->layout(c.text, unlimited, maxWidth);
      ASSERT_EQ(got.lines.size(), plain.lines.size());
      for (std::size_t i = 0; i < got.lines.size(); ++i) {
        ASSERT_EQ(got.lines[i].glyphs.size(), plain.lines[i].glyphs.size()) << "line " << i;
        for (std::size_t g = 0; g < got.lines[i].glyphs.size(); ++g) {
          EXPECT_EQ(got.lines[i].glyphs[g].index, plain.lines[i].glyphs[g].index);
          EXPECT_EQ(got.lines[i].glyphs[g].x, plain.lines[i].glyphs[g].x);
        }
        EXPECT_EQ(got.lines[i].width, plain.lines[i].width);
      }
      EXPECT_EQ(got.size, plain.size);
      break;
    }
    case EllipsisCase::Expect::cutToFit: {
      ASSERT_EQ(got.lines.size(), c.lines);
      const TextLine& last = got.lines.back();
      ASSERT_TRUE(endsInEllipsis(last));
      ASSERT_GE(last.glyphs.size(), 2u) << "some of the text is kept before the ellipsis";
      for (const TextLine& line : got.lines) EXPECT_LE(line.width, maxWidth);
      EXPECT_LE(got.size.width, maxWidth);
      EXPECT_EQ(got.size.height, c.style.lineHeight * static_cast<double>(c.lines));
      const PlacedGlyph& placed = last.glyphs.back();
      // The ellipsis is the last glyph, so the line's width is its start plus its own width. The
      // tolerance covers floating-point sums.
      EXPECT_NEAR(last.width, placed.x + ellipsisWidth, 1e-9) << "the line ends with the mark";
      if (c.lines == 1) {
        // What is kept is the start of the whole text on one line, cut no shorter than it must be.
        const TextLine whole = text->layout(c.text, unlimited, infinity).lines.at(0);
        const std::size_t kept = last.glyphs.size() - 1;
        ASSERT_LT(kept, whole.glyphs.size());
        for (std::size_t g = 0; g < kept; ++g) {
          EXPECT_EQ(last.glyphs[g].index, whole.glyphs[g].index);
          EXPECT_EQ(last.glyphs[g].x, whole.glyphs[g].x);
        }
        // Kept glyphs are indices 0 to kept-1. Keeping one more would end at the x of the glyph
        // after it, or at the whole width if none follows. For example, with 5 kept the next end
        // is whole.glyphs[6].x. Adding the ellipsis to that must exceed the limit, or one more
        // glyph could have stayed.
        const double withNext =
            (kept + 1 < whole.glyphs.size() ? whole.glyphs[kept + 1].x : whole.width) +
            ellipsisWidth;
        EXPECT_GT(withNext, maxWidth) << "less room is left than the next glyph would take";
      }
      break;
    }
    case EllipsisCase::Expect::ellipsisAlone:
      ASSERT_EQ(got.lines.size(), 1u);
      ASSERT_EQ(got.lines[0].glyphs.size(), 1u);
      EXPECT_TRUE(endsInEllipsis(got.lines[0]));
      // Below the ellipsis's own width, even at 0 or a negative width, the mark is still set alone
      // at x 0. The size is its width by one line.
      EXPECT_EQ(got.lines[0].glyphs[0].x, 0);
      EXPECT_EQ(got.size, (Size{ellipsisWidth, c.style.lineHeight}));
      break;
    case EllipsisCase::Expect::nothing:
      // maxLines 0 allows no line at all, not even the ellipsis.
      EXPECT_TRUE(got.lines.empty());
      EXPECT_EQ(got.size, (Size{0, 0}));
      break;
  }
}

using enum EllipsisCase::Expect;
// Empty text at width 0 stays unchanged, while any text at width 0 becomes the ellipsis alone. The
// empty width in FitsExactly means the text's own one-line width.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextEllipsis,
    ::testing::Values(
        EllipsisCase{"FitsOnOneLine", barTitle, oneLine, infinity, unchanged},
        EllipsisCase{"FitsExactly", barTitle, titleLine, {}, unchanged},
        EllipsisCase{"FitsInTwoLines", longLabel, twoLines, 200, unchanged},
        EllipsisCase{"EmptyText", "", oneLine, 0, unchanged},
        EllipsisCase{"NoLimitWrapsAsBefore", longLabel, bodyStyle, 60, unchanged},
        EllipsisCase{"TitleInANarrowBar", barTitle, titleLine, 172, cutToFit},
        EllipsisCase{"TitleInATinyBar", barTitle, titleLine, 72, cutToFit},
        EllipsisCase{"CutMidWord", longLabel, oneLine, 100, cutToFit},
        EllipsisCase{"ALongWordAlone", "pushed", oneLine, 30, cutToFit},
        EllipsisCase{"SecondLineCut", longLabel, twoLines, 120, cutToFit, 2},
        EllipsisCase{"NarrowerThanTheEllipsis", barTitle, titleLine, 3, ellipsisAlone},
        EllipsisCase{"NoWidthAtAll", barTitle, oneLine, 0, ellipsisAlone},
        EllipsisCase{"NegativeWidth", "pushed", oneLine, -5, ellipsisAlone},
        EllipsisCase{"NoLinesAllowed", barTitle,
                     TextStyle{.maxLines = 0, .overflow = TextOverflow::ellipsis}, 100, nothing}),
    [](const auto& info) { return info.param.name; });

// Without an ellipsis, lines past the limit are dropped and the kept lines break as they would
// with no limit. Two 20 px lines make a height of 40.
TEST_F(TextTest, ALineLimitWithoutEllipsisLeavesOutTheLinesPastIt) {
  const TextStyle twoVisible{.fontSize = 14, .lineHeight = 20, .maxLines = 2};
  const TextLayout all = text->layout(label, body, 60);
  const TextLayout limited = text->layout(label, twoVisible, 60);
  ASSERT_GT(all.lines.size(), 2u);
  ASSERT_EQ(limited.lines.size(), 2u);
  EXPECT_EQ(limited.lines[1].glyphs.size(), all.lines[1].glyphs.size()) << "broken as before";
  EXPECT_EQ(limited.size.height, 40);
}

// Three layouts of "12" that differ only in width and font size leave one run cached, so neither
// is part of the key. A new weight and a new text add one each, giving 3.
TEST_F(TextTest, ShapedRunsAreCachedByTextAndWeight) {
  text->layout("12", body, 100);
  text->layout("12", body, 10);
  text->layout("12", TextStyle{.fontSize = 28}, 100);
  EXPECT_EQ(text->cachedRuns(), 1u) << "size and width reuse the same shaped run";
  text->layout("12", TextStyle{.weight = FontWeight::medium}, 100);
  text->layout("13", body, 100);
  EXPECT_EQ(text->cachedRuns(), 3u);
}

TEST_F(TextTest, DigitsAreTabularAndMediumIsBolder) {
  const double one = text->layout("1", body, infinity).size.width;
  const double eight = text->layout("8", body, infinity).size.width;
  // A 1 and an 8 set exactly as wide show the digits are tabular.
  EXPECT_DOUBLE_EQ(one, eight);
  auto inkIn = [&](FontWeight weight) {
    Image image(200, 40);
    DrawingCache cache;
    {
      Canvas canvas(image, 1, cache);
      canvas.fill(colors::white);
      TextStyle style = body;
      style.weight = weight;
      text->paint(canvas, text->layout("Home Page", style, infinity), {4, 10});
    }
    // Each pixel adds 255 minus its low byte, so untouched white adds nothing and darker text adds
    // more.
    long ink = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 200; ++x) ink += 255 - static_cast<int>(image.pixel(x, y) & 0xFF);
    }
    return ink;
  };
  const long regular = inkIn(FontWeight::regular);
  EXPECT_GT(regular, 10000) << "text was drawn";
  // Medium must put down over 10% more ink than regular: over 11000 if regular is 10000.
  EXPECT_GT(inkIn(FontWeight::medium), regular * 1.1);
}

}  // namespace

namespace {

TEST_F(TextTest, TheShapedRunCacheStaysBoundedAsTextsChange) {
  // After 5000 distinct short texts the cache holds between 100 and 2500 runs. After 5000 more it
  // may grow by at most a tenth, so older runs must be let go.
  for (int i = 0; i < 5000; ++i) text->layout(std::to_string(i), body, 100);
  const std::size_t kept = text->cachedRuns();
  EXPECT_LT(kept, 2500u);
  EXPECT_GT(kept, 100u);
  for (int i = 5000; i < 10000; ++i) text->layout(std::to_string(i), body, 100);
  EXPECT_LE(text->cachedRuns(), kept + kept / 10) << "no more texts kept as more are shown";
}

// The bound is in bytes: a long text takes the room of many short ones.
TEST_F(TextTest, TheShapedRunCacheKeepsFewerLongTexts) {
  const std::string paragraph(1000, 'x');
  // 300 distinct texts of about 1003 characters each leave fewer than 50 runs but more than 2,
  // since each takes much of the byte bound.
  for (int i = 0; i < 300; ++i) text->layout(paragraph + std::to_string(i), body, 100);
  EXPECT_LT(text->cachedRuns(), 50u);
  EXPECT_GT(text->cachedRuns(), 2u);
}

}  // namespace
