// The application under the desktop's preferences, as a platform reports them: what each one
// changes on the screen, and that the defaults change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <brindel/material.hpp>
#include <brindel/tooltip.hpp>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "app_under_test.hpp"
#include "image_compare.hpp"
#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;
using namespace std::chrono_literals;

namespace {

// Texts that the home screen shows, looked up on the frame with findText.
const std::string labelText = "You have pushed the button this many times:";
const std::string barText = "Brindel Demo Home Page";

// WCAG's relative luminance and contrast ratio, of opaque pixels.
double channelLuminance(std::uint32_t value) {
  // Maps a channel from 0 to 255 onto 0 to 1 and then to linear light, with a straight segment
  // below the threshold. White gives 1 and black gives 0.
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Alpha is ignored, so only opaque pixels give meaningful results.
double luminance(std::uint32_t argb) {
  return 0.2126 * channelLuminance((argb >> 16) & 0xFF) +
         0.7152 * channelLuminance((argb >> 8) & 0xFF) + 0.0722 * channelLuminance(argb & 0xFF);
}
// Always at least 1 whatever the order of its arguments. Black against white gives (1 + 0.05) / (0
// + 0.05) = 21.
double contrast(std::uint32_t a, std::uint32_t b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t pixelAt(const HeadlessHost& host, Offset at) {
  return host.frame().pixel(static_cast<int>(at.x), static_cast<int>(at.y));
}

// The pixel of `area` that stands out most from `background`: the ink of a text drawn there.
std::uint32_t mostContrastingIn(const HeadlessHost& host, Rect area, std::uint32_t background) {
  std::uint32_t best = background;
  for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom()); ++y) {
    for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right()); ++x) {
      const std::uint32_t p = host.frame().pixel(x, y);
      if (contrast(p, background) > contrast(best, background)) best = p;
    }
  }
  return best;
}

// Expects exactly one match. When none is found it returns an empty Rect so the test can go on,
// with the failure already recorded.
Rect onlyText(const HeadlessHost& host, const std::string& text) {
  const std::vector<Rect> found = findText(host, text);
  EXPECT_EQ(found.size(), 1u) << text;
  return found.empty() ? Rect{} : found.front();
}

// A tolerance of 0 with equal sizes means identical frames.
bool sameFrame(const Image& a, const Image& b) {
  const ImageDifference d = compareImages(a, b, 0);
  return d.sameSize && d.differingPixels == 0;
}

// A preference set and the name gtest prints and uses for the case.
struct Unseen {
  std::string name;
  DesktopPreferences preferences;
  friend void PrintTo(const Unseen& u, std::ostream* os) { *os << u.name; }
};

class PreferencesTheHomeScreenDoesNotShow : public ::testing::TestWithParam<Unseen> {};

// The counter declares one light theme, and nothing of its still home screen moves.
TEST_P(PreferencesTheHomeScreenDoesNotShow, LeaveItAsTheDefaultsDraw) {
  // A second application with no preferences set, as the reference frame.
  auto plain = startApplication();
  auto host = startApplication();
  host->setPreferences(GetParam().preferences);
  EXPECT_TRUE(sameFrame(host->frame(), plain->frame()));
}

// Starts from the default preferences and applies one change, so each case differs from the
// defaults in a single field.
DesktopPreferences with(auto change) {
  DesktopPreferences p;
  change(p);
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, PreferencesTheHomeScreenDoesNotShow,
    ::testing::Values(Unseen{"defaults", {}},
                      Unseen{"reduceMotion", with([](auto& p) { p.reduceMotion = true; })},
                      Unseen{"prefersDark", with([](auto& p) { p.prefersDark = true; })},
                      Unseen{"hoverDelay", with([](auto& p) { p.hoverDelay = 2s; })},
                      Unseen{"longPressDelay", with([](auto& p) { p.longPressDelay = 900ms; })},
                      Unseen{"doubleClickTime", with([](auto& p) { p.doubleClickTime = 800ms; })},
                      Unseen{"textScaleNotANumber", with([](auto& p) {
                               // A text scale that is NaN must draw as the default scale does.
                               p.textScale = std::numeric_limits<double>::quiet_NaN();
                             })}),
    [](const auto& info) { return info.param.name; });

class CounterOnDesktop : public ::testing::Test {
 protected:
  // Each test gets a fresh application at the default size.
  std::unique_ptr<HeadlessHost> host = startApplication();
  void prefer(auto change) { host->setPreferences(with(change)); }
  // A point on the button's face, away from the plus.
  Offset onTheFace() const { return buttonCentre(*host) + Offset{-16, 0}; }
};

// The hover first, so that both the press and the release are measured against the hovered colour
// rather than the resting one.
TEST_F(CounterOnDesktop, LessMotionShowsAPressForAFrameAndAnimatesNothing) {
  prefer([](auto& p) { p.reduceMotion = true; });
  const std::uint32_t resting = pixelAt(*host, onTheFace());
  host->pointer(PointerEvent::Phase::move, buttonCentre(*host));
  const std::uint32_t hovered = pixelAt(*host, onTheFace());
  host->pointer(PointerEvent::Phase::down, buttonCentre(*host));
  EXPECT_NE(pixelAt(*host, onTheFace()), hovered) << "the press shows at once, all over";
  const int framesBefore = host->framesRendered();
  std::set<std::uint32_t> seen;
  host->pointer(PointerEvent::Phase::up, buttonCentre(*host));
  // 25 frame intervals after the release. At most 3 frames may be rendered, and every sample must
  // be the hovered colour.
  for (int i = 0; i < 25; ++i) {
    host->advance(Animations::frameInterval);
    seen.insert(pixelAt(*host, onTheFace()));
  }
  EXPECT_LE(host->framesRendered() - framesBefore, 3) << "no ripple, fade or elevation tween";
  EXPECT_EQ(seen, std::set<std::uint32_t>{hovered}) << "back at rest a frame after the press";
  EXPECT_NE(hovered, resting);
  EXPECT_FALSE(host->loop().animating());
}

// With motion the same tap keeps rendering, at least 15 frames in 400 ms.
TEST_F(CounterOnDesktop, WithMotionAPressRipplesForManyFrames) {
  host->pointer(PointerEvent::Phase::move, buttonCentre(*host));
  const int framesBefore = host->framesRendered();
  host->tap(buttonCentre(*host));
  host->advance(400ms);
  EXPECT_GE(host->framesRendered() - framesBefore, 15);
}

TEST_F(CounterOnDesktop, LessMotionShowsAndHidesTheTooltipWithoutFading) {
  prefer([](auto& p) { p.reduceMotion = true; });
  host->hover(buttonCentre(*host));
  // With less motion the tooltip is whole as soon as the default hover delay has passed, with no
  // fade still running.
  host->advance(DesktopPreferences{}.hoverDelay);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
  EXPECT_FALSE(host->loop().animating()) << "shown whole at once";
  host->hover({10, 300});
  EXPECT_TRUE(findText(*host, "Increment").empty()) << "gone at once";
}

TEST_F(CounterOnDesktop, TheTooltipWaitsTheDesktopsHoverDelay) {
  prefer([](auto& p) { p.hoverDelay = 1200ms; });
  host->hover(buttonCentre(*host));
  // 1 ms short of the delay nothing shows, and the tooltip appears exactly at 1200 ms.
  host->advance(1199ms);
  EXPECT_TRUE(findText(*host, "Increment").empty());
  host->advance(1ms);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
}

TEST_F(CounterOnDesktop, ALongPressWaitsTheDesktopsLongPressDelay) {
  prefer([](auto& p) { p.longPressDelay = 800ms; });
  const auto touch = PointerEvent::Kind::touch;
  // A touch held for the delay shows the tooltip, and its release leaves the count at "0".
  host->pointer(PointerEvent::Phase::down, buttonCentre(*host), touch);
  host->advance(799ms);
  EXPECT_TRUE(findText(*host, "Increment").empty());
  host->advance(1ms);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
  host->pointer(PointerEvent::Phase::up, buttonCentre(*host), touch);
  EXPECT_EQ(findText(*host, "0").size(), 1u) << "a long press, not a press";
}

TEST_F(CounterOnDesktop, EscapeHidesATooltipShownByHovering) {
  host->hover(buttonCentre(*host));
  // Waits for the delay and the fade-in, so the tooltip is fully shown before Escape.
  host->advance(DesktopPreferences{}.hoverDelay + Tooltip::fadeIn);
  ASSERT_EQ(findText(*host, "Increment").size(), 1u);
  host->pressKey(KeyEvent::Key::escape);
  host->advance(Tooltip::fadeOut);
  EXPECT_TRUE(findText(*host, "Increment").empty());
  // A further fade-in time must pass with no tooltip, since Escape moved focus to the button.
  host->advance(Tooltip::fadeIn);
  EXPECT_TRUE(findText(*host, "Increment").empty())
      << "Escape shows the focus of the button, and hides the tooltip that focus would show";
}

// At scale 1.5 each text grows by 1.5, within 0.03, while the frame stays 800x600. The tooltip is
// measured at 1.5 and again after the scale returns to 1.
TEST_F(CounterOnDesktop, LargerTextGrowsEveryTextAndKeepsTheWindow) {
  const Rect label = onlyText(*host, labelText);
  const Rect title = onlyText(*host, barText);
  const Rect count = onlyText(*host, "0");
  prefer([](auto& p) { p.textScale = 1.5; });
  EXPECT_EQ(host->frame().width(), 800);
  EXPECT_EQ(host->frame().height(), 600);
  EXPECT_NEAR(onlyText(*host, labelText).width / label.width, 1.5, 0.03);
  EXPECT_NEAR(onlyText(*host, barText).width / title.width, 1.5, 0.03);
  EXPECT_NEAR(onlyText(*host, "0").height / count.height, 1.5, 0.03);
  host->hover(buttonCentre(*host));
  host->advance(DesktopPreferences{}.hoverDelay + Tooltip::fadeIn);
  const Rect tip = onlyText(*host, "Increment");
  prefer([](auto& p) { p.textScale = 1; });
  EXPECT_NEAR(tip.width / onlyText(*host, "Increment").width, 1.5, 0.05) << "the tooltip's too";
  EXPECT_NEAR(onlyText(*host, labelText).width, label.width, 0.01) << "and back";
}

// A 300x400 window. At 1.5 the label must be at least two lines of the larger height, less a
// pixel, and no wider than the window.
TEST(CounterOnDesktopNarrow, LargerTextReflowsAndTheTitleStaysCutInItsBar) {
  auto host = startApplication({300, 400});
  const double oneLine = onlyText(*host, labelText).height;
  host->setPreferences(with([](auto& p) { p.textScale = 1.5; }));
  const Rect label = onlyText(*host, labelText);
  EXPECT_GE(label.height, 2 * 1.5 * oneLine - 1) << "the label wraps to more lines";
  EXPECT_LE(label.width, 300);
  const Rect title = onlyText(*host, barText);
  // The title must stay on one line within the bar's height even though it no longer fits the
  // width.
  EXPECT_LE(title.bottom(), TopAppBar::height) << "one line, cut, inside the bar";
  EXPECT_LE(title.right(), 300);
}

TEST_F(CounterOnDesktop, HighContrastMakesTextAndEdgesStandOut) {
  // Four contrasts: the title against the bar, the label against the page, the plus against the
  // button's face, and the face against the page. The bar is sampled at (4, 4) and the page at (4,
  // 300).
  auto shown = [&] {
    const Rect title = onlyText(*host, barText);
    const std::uint32_t bar = pixelAt(*host, {4, 4});
    const std::uint32_t page = pixelAt(*host, {4, 300});
    return std::array{
        contrast(mostContrastingIn(*host, title, bar), bar),
        contrast(mostContrastingIn(*host, onlyText(*host, labelText), page), page),
        contrast(pixelAt(*host, buttonCentre(*host)), pixelAt(*host, onTheFace())),
        contrast(pixelAt(*host, onTheFace()), page),
    };
  };
  const auto before = shown();
  // The default theme must fail the first threshold, so that passing it afterwards shows high
  // contrast made the change.
  EXPECT_LT(before[0], 7) << "as the default theme draws it";
  prefer([](auto& p) { p.highContrast = true; });
  const auto after = shown();
  EXPECT_GE(after[0], 7) << "the bar's title";
  EXPECT_GE(after[1], 7) << "the label";
  EXPECT_GE(after[2], 4.5) << "the plus on the button";
  EXPECT_GE(after[3], 3) << "the button against the page";
}

TEST_F(CounterOnDesktop, HighContrastFocusChangesTheButtonByThreeToOne) {
  prefer([](auto& p) { p.highContrast = true; });
  const Image unfocused = host->frame().copy();
  host->pressKey(KeyEvent::Key::tab);
  // The focused frame is taken after Tab, and the area is the rectangle findTooltip returns for
  // "Increment".
  const Rect button = *findTooltip(*host, "Increment");
  // Starts at 1, the contrast of a pixel with itself, so an unchanged area stays at 1.
  double largest = 1;
  for (int y = static_cast<int>(button.top); y < static_cast<int>(button.bottom()); ++y) {
    for (int x = static_cast<int>(button.left); x < static_cast<int>(button.right()); ++x) {
      largest = std::max(largest, contrast(host->frame().pixel(x, y), unfocused.pixel(x, y)));
    }
  }
  EXPECT_GE(largest, 3);
}

TEST_F(CounterOnDesktop, HighContrastWithSystemColoursShowsThem) {
  // Windows' "High Contrast Black".
  const SystemColors black{.window = Color::rgb(0x000000),
                           .windowText = Color::rgb(0xFFFFFF),
                           .highlight = Color::rgb(0x1AEBFF),
                           .highlightText = Color::rgb(0x000000),
                           .buttonFace = Color::rgb(0x000000),
                           .buttonText = Color::rgb(0xFFFFFF)};
  // System colours are given together with high contrast and must appear exactly as given.
  prefer([&](auto& p) {
    p.highContrast = true;
    p.systemColors = black;
  });
  EXPECT_EQ(pixelAt(*host, {4, 300}), black.window.argb);
  EXPECT_EQ(pixelAt(*host, {4, 4}), black.highlight.argb) << "the bar";
  EXPECT_EQ(mostContrastingIn(*host, onlyText(*host, labelText), black.window.argb),
            black.windowText.argb);
  // Two units inside the button's right rim, on its outline rather than its face.
  const Offset edge = buttonCentre(*host) + Offset{FloatingActionButton::diameter / 2 - 2, 0};
  EXPECT_EQ(pixelAt(*host, edge), black.buttonText.argb) << "the button's outline";
}

// An application that declares a dark theme beside its light one.
class TwoThemedApp final : public ComposedDescription {
 public:
  explicit TwoThemedApp(ThemeMode mode) : mode_(mode) {}
  // Declares both themes, and the mode passed to the constructor decides which one is shown.
  DescriptionPtr build(Context&) const override {
    return make<ApplicationFrame>({.theme = Theme::fromSwatch(swatches::blue),
                                   .darkTheme = Theme::darkFromSwatch(swatches::blue),
                                   .themeMode = mode_,
                                   .home = make<Page>({.body = make<Text>("dark or light")})});
  }

 private:
  ThemeMode mode_;
};

// In system mode the page follows prefersDark both ways as preferences change. In light mode the
// light background stays even when dark is preferred.
TEST(DarkTheme, IsFollowedLiveWhereTheApplicationDeclaresOne) {
  const Color light = Theme::fromSwatch(swatches::blue)->colors.background;
  const Color dark = Theme::darkFromSwatch(swatches::blue)->colors.background;
  HeadlessHost host(make<TwoThemedApp>(ThemeMode::system));
  EXPECT_EQ(host.frame().pixel(10, 300), light.argb);
  host.setPreferences(with([](auto& p) { p.prefersDark = true; }));
  EXPECT_EQ(host.frame().pixel(10, 300), dark.argb);
  host.setPreferences({});
  EXPECT_EQ(host.frame().pixel(10, 300), light.argb);

  HeadlessHost fixedLight(make<TwoThemedApp>(ThemeMode::light));
  fixedLight.setPreferences(with([](auto& p) { p.prefersDark = true; }));
  EXPECT_EQ(fixedLight.frame().pixel(10, 300), light.argb) << "its declared mode holds";
}

}  // namespace
