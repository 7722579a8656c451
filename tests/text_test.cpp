#include <gtest/gtest.h>

#include <brindel/text.hpp>

using namespace brindel;

namespace {

struct TextTest : ::testing::Test {
  static std::unique_ptr<TextEngine> engine() {
    std::string error;
    auto made = TextEngine::create(error);
    EXPECT_TRUE(made) << error;
    return made;
  }
  std::unique_ptr<TextEngine> text = engine();
  const TextStyle body{.fontSize = 14, .lineHeight = 20};
  const std::string label = "You have pushed the button this many times:";
};

TEST(TextEngineFonts, DamagedFontDataFailsWithAReasonInsteadOfCrashing) {
  const std::vector<unsigned char> garbage(4096, 0x5A);
  const auto good = TextEngine::builtInFonts();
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
  EXPECT_GT(wide.baseline, 10);
  EXPECT_LT(wide.baseline, 20);
}

TEST_F(TextTest, WrapsAtSpacesToFitTheWidth) {
  const double full = text->layout(label, body, infinity).size.width;
  for (double width : {full - 1, full / 2, 120.0, 60.0}) {
    const TextLayout wrapped = text->layout(label, body, width);
    EXPECT_GT(wrapped.lines.size(), 1u) << "width " << width;
    EXPECT_LE(wrapped.size.width, width) << "width " << width;
    EXPECT_EQ(wrapped.size.height, 20.0 * wrapped.lines.size());
  }
  std::size_t glyphs = 0;
  for (const TextLine& line : text->layout(label, body, 60).lines) glyphs += line.glyphs.size();
  EXPECT_EQ(glyphs, label.size() - 7) << "every glyph but the seven spaces at breaks is kept";
}

TEST_F(TextTest, AWordWiderThanTheWidthStandsAloneAndEmptyTextHasOneLine) {
  const TextLayout narrow = text->layout("pushed", body, 5);
  ASSERT_EQ(narrow.lines.size(), 1u);
  EXPECT_GT(narrow.size.width, 5);
  const TextLayout empty = text->layout("", body, 100);
  EXPECT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.size, (Size{0, 20}));
}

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
    long ink = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 200; ++x) ink += 255 - static_cast<int>(image.pixel(x, y) & 0xFF);
    }
    return ink;
  };
  const long regular = inkIn(FontWeight::regular);
  EXPECT_GT(regular, 10000) << "text was drawn";
  EXPECT_GT(inkIn(FontWeight::medium), regular * 1.1);
}

}  // namespace

namespace {

TEST_F(TextTest, TheShapedRunCacheStaysBoundedAsTextsChange) {
  for (int i = 0; i < 2000; ++i) text->layout(std::to_string(i), body, 100);
  EXPECT_LE(text->cachedRuns(), 256u);
  EXPECT_GT(text->cachedRuns(), 100u);
}

}  // namespace
