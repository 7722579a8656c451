// The faces built into the program are cut down to the Latin script (toolkit/CMakeLists.txt):
// every character the program can show must still have its glyph in both weights.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <brindel/text.hpp>
#include <brindel/tooltip.hpp>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "app_under_test.hpp"
#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

// The code points of UTF-8 text; the texts here are the program's own, so always well formed.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += length;
  }
  return points;
}

// Every text the running program draws: the home screen's, and the tooltip's once it shows.
std::vector<std::string> textsTheProgramShows() {
  const auto host = startApplication();
  host->hover(buttonCentre(*host));
  host->advance(DesktopPreferences{}.hoverDelay + Tooltip::fadeIn);
  std::vector<std::string> texts = drawnTexts(*host);
  // The count in every digit, and past its wrap, with its minus sign; the ellipsis that ends a
  // text cut short.
  texts.push_back("0123456789");
  texts.push_back(std::to_string(std::numeric_limits<std::int64_t>::min()));
  texts.push_back("\u2026");
  return texts;
}

class BuiltInFace : public ::testing::TestWithParam<FontWeight> {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const TextEngine::Fonts fonts = TextEngine::builtInFonts();
    file = GetParam() == FontWeight::regular ? fonts.regular : fonts.medium;
    ASSERT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face),
              0);
  }
  void TearDown() override {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  bool hasGlyph(char32_t point) const { return FT_Get_Char_Index(face, point) != 0; }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::span<const unsigned char> file;
};

TEST_P(BuiltInFace, HasAGlyphForEveryCharacterTheProgramShows) {
  const std::vector<std::string> texts = textsTheProgramShows();
  ASSERT_GE(texts.size(), 7u) << "the bar, the label, the count, the tooltip and the extras";
  for (const std::string& text : texts) {
    for (const char32_t point : codePoints(text)) {
      EXPECT_TRUE(hasGlyph(point))
          << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(point) << " of \""
          << text << "\" has no glyph";
    }
  }
}

TEST_P(BuiltInFace, IsCutDownToTheLatinScript) {
  for (const char32_t latin : {U'A', U'\u00E9', U'\u0142', U'\u0219', U'\u20AC', U'\u2212'}) {
    EXPECT_TRUE(hasGlyph(latin)) << static_cast<std::uint32_t>(latin);
  }
  for (const char32_t other : {U'\u0416', U'\u03A9'}) {
    EXPECT_FALSE(hasGlyph(other)) << "Cyrillic and Greek are left out: "
                                  << static_cast<std::uint32_t>(other);
  }
  EXPECT_LT(file.size(), 50'000u) << "a whole face is about 300 kB";
}

INSTANTIATE_TEST_SUITE_P(BothWeights, BuiltInFace,
                         ::testing::Values(FontWeight::regular, FontWeight::medium),
                         [](const auto& weight) {
                           return weight.param == FontWeight::regular ? "Regular" : "Medium";
                         });

}  // namespace
