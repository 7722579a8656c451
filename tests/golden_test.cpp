// The application's screen against committed golden PNGs, and its semantics tree against
// committed text beside them. BRINDEL_UPDATE_GOLDENS=1 rewrites the goldens instead of comparing;
// a failing image leaves the frame and a difference image in the build's output folder.
#include <gtest/gtest.h>

#include <brindel/tooltip.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app_under_test.hpp"
#include "image_compare.hpp"

using namespace brindel;
using namespace brindel::testing;
using namespace std::chrono_literals;

namespace {

// Rasterisers differ a little between library versions: a channel may move by a few steps on
// edge pixels, and a handful of pixels may move more. One digit changed moves about 200 pixels
// at 800 x 600, so the allowance stays well under that.
constexpr int channelTolerance = 8;
// At 800 x 600 this allows 0.00005 × 480000 = 24 differing pixels.
constexpr double differingShareAllowed = 0.00005;

// Only the exact value "1" rewrites; any other value, or none, compares.
bool updatingGoldens() {
  const char* value = std::getenv("BRINDEL_UPDATE_GOLDENS");
  return value != nullptr && std::string(value) == "1";
}

// The name serves as the golden file's stem and, through the name generators below, as the test's
// name, so it must be unique within a suite and use only letters, digits and underscores. The act
// callback drives the host before the frame or tree is taken.
struct Scenario {
  std::string name;
  Size size;
  double scale;
  std::function<void(HeadlessHost&)> act;
  // Lets gtest print a scenario by its name rather than by its raw bytes.
  friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
};

class GoldenScreens : public ::testing::TestWithParam<Scenario> {};

TEST_P(GoldenScreens, MatchTheCommittedImage) {
  const Scenario& s = GetParam();
  auto host = startApplication(s.size, s.scale);
  s.act(*host);
  const Image& frame = host->frame();
  const std::filesystem::path golden =
      std::filesystem::path(BRINDEL_GOLDEN_DIR) / (s.name + ".png");
  // Rewriting then skipping keeps a fresh golden from being compared with the frame it was written
  // from.
  if (updatingGoldens()) {
    ASSERT_TRUE(frame.writePng(golden.string()));
    GTEST_SKIP() << "rewrote " << golden;
  }
  const auto expected = Image::readPng(golden.string());
  ASSERT_TRUE(expected) << "no golden at " << golden << "; run with BRINDEL_UPDATE_GOLDENS=1";
  const ImageDifference d = compareImages(frame, *expected, channelTolerance);
  // The allowance scales with the frame's own pixel count and is truncated to a whole pixel.
  const auto allowed = static_cast<long>(differingShareAllowed * frame.width() * frame.height());
  // The actual frame and the difference image are written before the assertions, so a failing
  // ASSERT still leaves them behind; the difference image is made only when both images have the
  // same size.
  if (!d.sameSize || d.differingPixels > allowed) {
    const std::filesystem::path out = BRINDEL_OUTPUT_DIR;
    std::filesystem::create_directories(out);
    frame.writePng((out / (s.name + ".actual.png")).string());
    if (d.sameSize) {
      differenceImage(frame, *expected, channelTolerance)
          .writePng((out / (s.name + ".diff.png")).string());
    }
  }
  // A size mismatch stops the test here, since a pixel count from images of different sizes means
  // nothing.
  ASSERT_TRUE(d.sameSize) << frame.width() << "x" << frame.height() << " vs " << expected->width()
                          << "x" << expected->height();
  EXPECT_LE(d.differingPixels, allowed) << "largest channel delta " << d.largestChannelDelta;
}

void nothing(HeadlessHost&) {}

// After three taps the pointer moves off to the left, away from the button's centre, before the
// frame is taken.
void pressThreeTimes(HeadlessHost& host) {
  for (int i = 0; i < 3; ++i) host.tap(buttonCentre(host));
  host.hover({10, 300});
}

// Resting one second on the button is what the tooltip scenarios rely on to show the tooltip.
void restOnTheButton(HeadlessHost& host) {
  host.hover(buttonCentre(host));
  host.advance(1s);
}

void hoverBriefly(HeadlessHost& host) {
  host.hover(buttonCentre(host));
  host.advance(200ms);  // elevation settled, tooltip not yet due
}

// Pressed off-centre and held, `after` into the press.
std::function<void(HeadlessHost&)> holdPress(Milliseconds after) {
  // The delay is captured by value, so the returned action stays valid after holdPress returns.
  // The press goes down 12 px left of and 10 px above the centre, so the ripple starts away from
  // the middle.
  return [after](HeadlessHost& host) {
    const Offset at = buttonCentre(host) + Offset{-12, -10};
    host.hover(at);
    host.pointer(PointerEvent::Phase::down, at);
    host.advance(after);
  };
}

void tooltipHalfFadedIn(HeadlessHost& host) {
  host.hover(buttonCentre(host));
  // Waiting the full hover delay and then half the fade-in catches the tooltip partway through
  // fading in.
  host.advance(DesktopPreferences{}.hoverDelay + Tooltip::fadeIn / 2);
}

void focusWithTab(HeadlessHost& host) {
  host.pressKey(KeyEvent::Key::tab);
  host.advance(300ms);
}

// The desktop's preferences as a platform reports them, then `then`.
std::function<void(HeadlessHost&)> onDesktop(DesktopPreferences preferences,
                                             std::function<void(HeadlessHost&)> then = nothing) {
  // Preferences are set before the follow-on action runs, so the first interaction already sees
  // them.
  return [preferences, then](HeadlessHost& host) {
    host.setPreferences(preferences);
    then(host);
  };
}

// Designated initialisers set only the named fields; every other preference keeps its default.
const DesktopPreferences highContrast{.highContrast = true};
const DesktopPreferences largerText{.textScale = 1.5};
// Windows' "High Contrast Black".
const DesktopPreferences systemHighContrast{
    .highContrast = true,
    .systemColors = SystemColors{.window = Color::rgb(0x000000),
                                 .windowText = Color::rgb(0xFFFFFF),
                                 .highlight = Color::rgb(0x1AEBFF),
                                 .highlightText = Color::rgb(0x000000),
                                 .buttonFace = Color::rgb(0x000000),
                                 .buttonText = Color::rgb(0xFFFFFF)}};

// The name generator makes each test's name the scenario's name, so a failure points straight at
// its golden file.
INSTANTIATE_TEST_SUITE_P(
    Desktop, GoldenScreens,
    ::testing::Values(
        Scenario{"high_contrast", {800, 600}, 1, onDesktop(highContrast, pressThreeTimes)},
        Scenario{"high_contrast_focused", {800, 600}, 1, onDesktop(highContrast, focusWithTab)},
        Scenario{"system_high_contrast_focused",
                 {800, 600},
                 1,
                 onDesktop(systemHighContrast, focusWithTab)},
        Scenario{"larger_text_tooltip", {800, 600}, 1, onDesktop(largerText, restOnTheButton)},
        Scenario{"larger_text_narrow_300x400", {300, 400}, 1, onDesktop(largerText)}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Screens, GoldenScreens,
    ::testing::Values(Scenario{"home_800x600_scale1", {800, 600}, 1, nothing},
                      Scenario{"home_800x600_scale2", {800, 600}, 2, nothing},
                      Scenario{"three_presses_800x600_scale1", {800, 600}, 1, pressThreeTimes},
                      Scenario{"tooltip_800x600_scale1", {800, 600}, 1, restOnTheButton},
                      Scenario{"narrow_220x360_scale1", {220, 360}, 1, nothing},
                      Scenario{"narrow_240x400_scale1", {240, 400}, 1, nothing},
                      Scenario{"button_hovered", {800, 600}, 1, hoverBriefly},
                      Scenario{"ripple_growing", {800, 600}, 1, holdPress(100ms)},
                      Scenario{"ripple_settled_pressed", {800, 600}, 1, holdPress(400ms)},
                      Scenario{"tooltip_fading_in", {800, 600}, 1, tooltipHalfFadedIn},
                      Scenario{"focused_by_keyboard", {800, 600}, 1, focusWithTab},
                      Scenario{"ripple_growing_scale2", {800, 600}, 2, holdPress(100ms)}),
    [](const auto& info) { return info.param.name; });

class GoldenSemantics : public ::testing::TestWithParam<Scenario> {};

// Binary mode reads the bytes unchanged; an empty optional means the file could not be opened,
// which is not the same as an empty file.
std::optional<std::string> readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tree as a screen reader's bridge has it, with the bridge there from the first frame.
TEST_P(GoldenSemantics, MatchTheCommittedText) {
  const Scenario& s = GetParam();
  auto host = startApplication(s.size, s.scale);
  // Semantics are enabled before the scenario acts, so the tree is kept from the first frame.
  host->enableSemantics();
  s.act(*host);
  const std::string tree = host->semanticsText();
  const std::filesystem::path golden =
      std::filesystem::path(BRINDEL_GOLDEN_DIR) / (s.name + ".semantics.txt");
  if (updatingGoldens()) {
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(golden, std::ios::binary) << tree;
    GTEST_SKIP() << "rewrote " << golden;
  }
  const std::optional<std::string> expected = readText(golden);
  ASSERT_TRUE(expected) << "no golden at " << golden << "; run with BRINDEL_UPDATE_GOLDENS=1";
  EXPECT_EQ(tree, *expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GoldenSemantics,
    ::testing::Values(Scenario{"home_800x600_scale1", {800, 600}, 1, nothing},
                      Scenario{"three_presses_800x600_scale1", {800, 600}, 1, pressThreeTimes},
                      Scenario{"focused_by_keyboard", {800, 600}, 1, focusWithTab}),
    [](const auto& info) { return info.param.name; });

// A golden comparison that cannot fail is worthless: a different count must be caught.
TEST(GoldenComparison, ADifferentCountIsCaught) {
  // Both applications start with the default arguments; the comparison below assumes that gives an
  // 800 x 600 frame.
  auto zero = startApplication();
  auto one = startApplication();
  one->tap(buttonCentre(*one));
  one->hover({10, 300});
  const ImageDifference d = compareImages(one->frame(), zero->frame(), channelTolerance);
  // One tap must change more than the 24 pixels the golden comparison lets through, otherwise a
  // wrong count could pass.
  EXPECT_GT(d.differingPixels, static_cast<long>(differingShareAllowed * 800 * 600));
}

}  // namespace
