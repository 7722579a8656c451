// The real application, mounted in the headless host and driven through hit testing.
#include <gtest/gtest.h>

#include <algorithm>
#include <brindel/application_frame.hpp>
#include <brindel/buttons.hpp>
#include <brindel/timers.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "app_under_test.hpp"
#include "image_compare.hpp"
#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;
using namespace std::chrono_literals;

namespace {

const std::string barText = "Brindel Demo Home Page";
const std::string labelText = "You have pushed the button this many times:";

class CounterApp : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessHost> host = startApplication();

  void press(int times) {
    for (int i = 0; i < times; ++i) host->tap(buttonCentre(*host));
  }
  // The one text that is neither the bar's nor the label.
  std::string shownCount() const {
    std::vector<std::string> others;
    for (const std::string& t : drawnTexts(*host)) {
      if (t != barText && t != labelText && t != "Increment") others.push_back(t);
    }
    return others.size() == 1 ? others[0] : "<" + std::to_string(others.size()) + " counts>";
  }
};

TEST_F(CounterApp, FirstFrameIsTheHomeScreenWithCountZero) {
  EXPECT_EQ(host->framesRendered(), 1);
  auto texts = drawnTexts(*host);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"0", barText, labelText}));
  EXPECT_EQ(host->title(), "Brindel Demo");
  EXPECT_TRUE(findText(*host, "Brindel Demo").empty()) << "the application title is not drawn";
}

TEST_F(CounterApp, EachPressAddsOne) {
  for (int expected : {1, 2, 3, 10, 42}) {
    press(expected - std::stoi(shownCount()));
    EXPECT_EQ(shownCount(), std::to_string(expected));
  }
}

TEST_F(CounterApp, PressesBeforeOneFrameAreAllCounted) {
  const Offset centre = buttonCentre(*host);
  host->hover(centre);
  const int framesBefore = host->framesRendered();
  for (int i = 0; i < 5; ++i) {
    host->loop().dispatch({PointerEvent::Phase::down, centre});
    host->loop().dispatch({PointerEvent::Phase::up, centre});
  }
  host->pump();
  EXPECT_EQ(shownCount(), "5");
  EXPECT_EQ(host->framesRendered(), framesBefore + 1) << "five presses, one rebuild and frame";
}

TEST_F(CounterApp, OnlyTheCountChanges) {
  const auto barBefore = findText(*host, barText);
  const auto labelBefore = findText(*host, labelText);
  const Image before = host->frame().copy();
  press(7);
  host->hover({10, 300});
  EXPECT_EQ(findText(*host, barText), barBefore);
  EXPECT_EQ(findText(*host, labelText), labelBefore);
  // The bar's pixels are untouched.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 800; x += 3) ASSERT_EQ(host->frame().pixel(x, y), before.pixel(x, y));
  }
}

TEST_F(CounterApp, ReleaseOutsideTheButtonDoesNotCount) {
  const Offset centre = buttonCentre(*host);
  host->pointer(PointerEvent::Phase::down, centre);
  host->pointer(PointerEvent::Phase::move, {centre.x - 100, centre.y});
  host->pointer(PointerEvent::Phase::up, {centre.x - 100, centre.y});
  EXPECT_EQ(shownCount(), "0");
  // A press that wanders off and comes back before release still counts.
  host->pointer(PointerEvent::Phase::down, centre);
  host->pointer(PointerEvent::Phase::move, {centre.x - 100, centre.y});
  host->pointer(PointerEvent::Phase::up, centre);
  EXPECT_EQ(shownCount(), "1");
}

TEST_F(CounterApp, PressOutsideTheCircleDoesNotCount) {
  const Rect button = host->findByType<FloatingActionButton>().front()->globalBounds();
  host->tap({button.left + 2, button.top + 2});  // inside the square, outside the circle
  EXPECT_EQ(shownCount(), "0");
}

// A long press is a touch gesture: a finger held still asks for the tooltip instead of pressing,
// while a mouse's or a pen's press counts on release however long it was held.
TEST_F(CounterApp, HeldPressesCountUnlessAFingerAskedForALongPress) {
  using Kind = PointerEvent::Kind;
  struct HeldPress {
    const char* name;
    Kind kind;
    Milliseconds held;
    bool counts;
  };
  const HeldPress presses[] = {
      {"mouse, 0.1 s", Kind::mouse, 100ms, true},  {"mouse, 0.6 s", Kind::mouse, 600ms, true},
      {"mouse, 2 s", Kind::mouse, 2s, true},       {"touch, 0.1 s", Kind::touch, 100ms, true},
      {"touch, 0.6 s", Kind::touch, 600ms, false}, {"touch, 2 s", Kind::touch, 2s, false},
      {"pen, 0.1 s", Kind::pen, 100ms, true},      {"pen, 2 s", Kind::pen, 2s, true},
  };
  int count = 0;
  for (const HeldPress& press : presses) {
    SCOPED_TRACE(press.name);
    host->hold(buttonCentre(*host), press.held, press.kind);
    count += press.counts ? 1 : 0;
    EXPECT_EQ(shownCount(), std::to_string(count));
    // A long press's tooltip goes before the next press.
    host->advance(3s);
  }
}

// Only the primary button presses: another button neither counts nor ripples, raises the button
// or shows the tooltip, however long it is held, and one pressed during a primary press leaves
// that press to count on its own release.
TEST_F(CounterApp, OtherButtonsDoNotPress) {
  using Button = PointerEvent::Button;
  using Phase = PointerEvent::Phase;
  const Offset centre = buttonCentre(*host);
  host->hover(centre);
  host->advance(1s);
  const Image before = host->frame().copy();
  for (const Button button : {Button::secondary, Button::middle, Button::other}) {
    SCOPED_TRACE(int(button));
    for (const Milliseconds held : {Milliseconds{100}, Milliseconds{2000}}) {
      host->pointer(Phase::down, centre, PointerEvent::Kind::mouse, button);
      EXPECT_FALSE(host->loop().animating()) << "no ripple, no elevation";
      host->advance(held);
      host->pointer(Phase::up, centre, PointerEvent::Kind::mouse, button);
      EXPECT_EQ(shownCount(), "0");
      EXPECT_FALSE(host->loop().animating());
      EXPECT_EQ(compareImages(before, host->frame(), 0).differingPixels, 0);
    }
  }
  host->pointer(Phase::down, centre);
  host->pointer(Phase::down, centre, PointerEvent::Kind::mouse, Button::secondary);
  host->pointer(Phase::up, centre, PointerEvent::Kind::mouse, Button::secondary);
  EXPECT_EQ(shownCount(), "0") << "the primary button is still down";
  host->pointer(Phase::up, centre);
  EXPECT_EQ(shownCount(), "1");
}

TEST_F(CounterApp, TooltipAppearsAfterTheRestingDelayAndGoesOnLeave) {
  host->hover(buttonCentre(*host));
  host->advance(400ms);
  EXPECT_TRUE(findText(*host, "Increment").empty());
  host->advance(100ms);
  ASSERT_EQ(findText(*host, "Increment").size(), 1u);
  const Rect tip = findText(*host, "Increment").front();
  const Rect button = *findTooltip(*host, "Increment");
  EXPECT_LT(tip.bottom(), button.top) << "no room below, so above the button";
  EXPECT_LE(tip.right(), 800);
  host->advance(Tooltip::fadeIn);
  host->hover({10, 300});
  EXPECT_EQ(findText(*host, "Increment").size(), 1u) << "fading out";
  host->advance(Tooltip::fadeOut);
  EXPECT_TRUE(findText(*host, "Increment").empty());
}

TEST_F(CounterApp, TooltipAfterALongTouchStaysForAWhileAfterTheFingerLifts) {
  const auto touch = PointerEvent::Kind::touch;
  host->pointer(PointerEvent::Phase::down, buttonCentre(*host), touch);
  host->advance(DesktopPreferences{}.longPressDelay - 1ms);
  EXPECT_TRUE(findText(*host, "Increment").empty());
  host->advance(1ms);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
  host->pointer(PointerEvent::Phase::up, buttonCentre(*host), touch);
  EXPECT_EQ(shownCount(), "0") << "the long press showed the tooltip instead of pressing";
  host->advance(1499ms);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
  host->advance(1ms + Tooltip::fadeOut);
  EXPECT_TRUE(findText(*host, "Increment").empty());
}

TEST_F(CounterApp, TooltipGoesWhenThePointerLeavesTheWindow) {
  host->hover(buttonCentre(*host));
  host->advance(DesktopPreferences{}.hoverDelay + Tooltip::fadeIn);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
  host->leaveWindow();
  host->advance(Tooltip::fadeOut);
  EXPECT_TRUE(findText(*host, "Increment").empty());
}

TEST_F(CounterApp, ButtonSitsSixteenFromTheBottomRight) {
  const Rect button = host->findByType<FloatingActionButton>().front()->globalBounds();
  EXPECT_EQ(button, (Rect{800 - 16 - 56, 600 - 16 - 56, 56, 56}));
}

// As a native window does, the window opens with its one control focused, so that a key does
// something from the start; the focus shows only once the keyboard is used.
TEST_F(CounterApp, TheWindowOpensWithTheButtonFocusedAndNothingShown) {
  using Key = KeyEvent::Key;
  host->advance(Tooltip::fadeIn + 1s);
  EXPECT_EQ(host->framesRendered(), 1) << "nothing shows the focus given at open: no overlay, "
                                          "no raised elevation, no tooltip to draw";
  EXPECT_TRUE(findText(*host, "Increment").empty());
  host->pressKey(Key::space);
  EXPECT_EQ(shownCount(), "1") << "Space presses the button focused at open";
  host->advance(Tooltip::fadeIn);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u) << "a key used shows the focus";
}

TEST_F(CounterApp, KeyboardFocusesAndPressesTheButton) {
  using Key = KeyEvent::Key;
  host->pressKey(Key::tab);
  host->advance(Tooltip::fadeIn);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u) << "focus shows the tooltip";
  host->hover(buttonCentre(*host));
  host->hover({10, 300});
  host->advance(Tooltip::fadeOut);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u) << "the pointer leaving keeps it: focus holds";
  host->pressKey(Key::space);
  host->pressKey(Key::enter);
  EXPECT_EQ(shownCount(), "2");

  host->key(KeyEvent::Phase::down, Key::space);
  for (int i = 0; i < 5; ++i) host->key(KeyEvent::Phase::down, Key::space, false, true);
  host->key(KeyEvent::Phase::up, Key::space);
  EXPECT_EQ(shownCount(), "3") << "a held key counts once";

  host->pressKey(Key::tab, true);  // Shift+Tab: the only focusable stays focused
  host->pressKey(Key::enter);
  EXPECT_EQ(shownCount(), "4");

  host->pressKey(Key::escape);
  host->advance(Tooltip::fadeOut);
  EXPECT_TRUE(findText(*host, "Increment").empty()) << "Escape hides the tooltip";
}

TEST_F(CounterApp, QuickPressesEachCountOnce) {
  for (int i = 0; i < 6; ++i) {
    host->tap(buttonCentre(*host));
    host->advance(30ms);  // well inside the previous ripple's life
  }
  EXPECT_EQ(shownCount(), "6");
}

TEST_F(CounterApp, TheButtonShowsTheHandCursor) {
  EXPECT_EQ(host->loop().cursor(), Cursor::arrow);
  host->hover(buttonCentre(*host));
  EXPECT_EQ(host->loop().cursor(), Cursor::hand);
  host->hover({10, 300});
  EXPECT_EQ(host->loop().cursor(), Cursor::arrow);
}

TEST_F(CounterApp, AnimationsSettleAndThenTheLoopSleepsUntilInput) {
  host->tap(buttonCentre(*host));
  EXPECT_TRUE(host->loop().animating());
  EXPECT_EQ(host->loop().sleepLimit(), Animations::frameInterval) << "frames while animating";
  host->hover({10, 300});
  host->advance(1s);
  EXPECT_FALSE(host->loop().animating());
  EXPECT_EQ(host->loop().sleepLimit(), std::nullopt) << "no timeout: nothing will wake it";
  const int frames = host->framesRendered();
  host->advance(5s);
  EXPECT_EQ(host->framesRendered(), frames) << "no frame while nothing changes";
}

TEST_F(CounterApp, APressRepaintsOnlyTheCountAndTheButton) {
  host->hover({10, 300});
  host->advance(1s);
  const Offset centre = buttonCentre(*host);
  host->loop().dispatch({PointerEvent::Phase::down, centre});
  host->loop().dispatch({PointerEvent::Phase::up, centre});
  host->loop().renderFrame();
  const auto& damage = host->loop().lastDamage();
  const Rect count = findText(*host, "1").front();
  double area = 0;
  bool countCovered = false;
  for (const Rect& r : damage) {
    area += r.width * r.height;
    EXPECT_GE(r.top, 64) << "the bar is not repainted";
    countCovered = countCovered || (r.left <= count.left && r.right() >= count.right() &&
                                    r.top <= count.top && r.bottom() >= count.bottom());
  }
  EXPECT_TRUE(countCovered);
  EXPECT_LT(area, 0.05 * 800 * 600) << damage.size() << " rectangles";
}

// Repaints of only what changed must leave the very pixels a repaint of everything draws, while
// ripples grow, overlap and fade and the count changes under the tooltip; at a fractional scale
// too, where logical pixels do not end on device pixels.
TEST_F(CounterApp, PartialRepaintsDrawWhatAFullRepaintDraws) {
  for (const double scale : {1.0, 1.5}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    host->loop().resize({800, 600}, scale);
    const Offset centre = buttonCentre(*host);
    host->hover(centre);
    host->advance(1s);
    for (int click = 1; click <= 14; ++click) {
      host->clock().set(host->clock().now() + Milliseconds{click % 2 == 0 ? 15 : 16});
      host->loop().dispatch({PointerEvent::Phase::down, centre + Offset{click % 5 - 2.0, 1}});
      host->loop().dispatch({PointerEvent::Phase::up, centre});
      host->loop().renderFrame();
      if (click % 7 != 0) continue;
      const Image partial = host->frame().copy();
      // The clock stands still, so nothing else changes.
      host->loop().repaintEverything();
      host->loop().renderFrame();
      const ImageDifference d = compareImages(partial, host->frame(), 2);
      EXPECT_EQ(d.differingPixels, 0)
          << "after " << click << " clicks, largest delta " << d.largestChannelDelta;
    }
  }
}

// A window being resized repaints only what moved or came into view, and keeps the rest of its
// pixels; the frame after each step must be the very frame a first paint at that size draws.
struct ResizeSteps {
  const char* name;
  double scale;
  int width;  // device pixels, as a window reports them: odd ones end between logical pixels
  int height;
  std::vector<std::pair<int, int>> steps;
  friend void PrintTo(const ResizeSteps& r, std::ostream* os) { *os << r.name; }
};

class CounterAppResized : public ::testing::TestWithParam<ResizeSteps> {
 protected:
  // The application after three presses, its ripples gone and the pointer away.
  static std::unique_ptr<HeadlessHost> afterThreePresses(Size size, double scale) {
    auto host = startApplication(size, scale);
    for (int i = 0; i < 3; ++i) host->tap(buttonCentre(*host));
    host->hover({10, 100});
    host->advance(2s);
    return host;
  }
};

TEST_P(CounterAppResized, RepaintsWhatMovedOrAppearedAndDrawsWhatAFirstPaintDraws) {
  const ResizeSteps& c = GetParam();
  int width = c.width;
  int height = c.height;
  auto host = afterThreePresses({width / c.scale, height / c.scale}, c.scale);
  for (const auto& [dw, dh] : c.steps) {
    width += dw;
    height += dh;
    SCOPED_TRACE(::testing::Message() << width << "x" << height << " pixels");
    const Size size{width / c.scale, height / c.scale};
    host->resize(size, c.scale);
    double damaged = 0;
    for (const Rect& r : host->loop().lastDamage()) damaged += r.width * r.height;
    EXPECT_LT(damaged, 0.25 * size.width * size.height)
        << host->loop().lastDamage().size() << " rectangles, " << damaged << " px² in all";
    const auto fresh = afterThreePresses(size, c.scale);
    const ImageDifference d = compareImages(host->frame(), fresh->frame(), 0);
    ASSERT_TRUE(d.sameSize);
    ASSERT_EQ(d.differingPixels, 0) << "largest delta " << d.largestChannelDelta;
  }
}

const std::vector<std::pair<int, int>> growing(6, {33, 19});
const std::vector<std::pair<int, int>> shrinking(6, {-33, -19});
const std::vector<std::pair<int, int>> backAndForth{{40, 0},  {40, 0},  {0, 30}, {-40, -30},
                                                    {-40, 0}, {-40, 0}, {80, 30}};

INSTANTIATE_TEST_SUITE_P(
    Steps, CounterAppResized,
    ::testing::Values(ResizeSteps{"growing_scale1", 1, 800, 600, growing},
                      ResizeSteps{"shrinking_scale1", 1, 800, 600, shrinking},
                      ResizeSteps{"back_and_forth_scale1", 1, 800, 600, backAndForth},
                      ResizeSteps{"growing_scale2", 2, 1601, 1201, growing},
                      ResizeSteps{"shrinking_scale2", 2, 1601, 1201, shrinking},
                      ResizeSteps{"back_and_forth_scale2", 2, 1601, 1201, backAndForth}),
    [](const auto& info) { return std::string(info.param.name); });

struct WindowSize {
  double width;
  double height;
  friend void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }
};

class CounterAppAtSize : public ::testing::TestWithParam<WindowSize> {};

TEST_P(CounterAppAtSize, LabelAndCountStayInTheMiddleBelowTheBar) {
  const auto [width, height] = GetParam();
  auto host = startApplication({width, height});
  host->tap(buttonCentre(*host));
  const auto label = findText(*host, labelText);
  const auto count = findText(*host, "1");
  ASSERT_EQ(label.size(), 1u);
  ASSERT_EQ(count.size(), 1u);
  EXPECT_NEAR(label[0].centre().x, width / 2, 0.5);
  EXPECT_NEAR(count[0].centre().x, width / 2, 0.5);
  EXPECT_LE(label[0].width, width);
  EXPECT_NEAR(label[0].bottom(), count[0].top, 0.01) << "count right under the label";
  const double middleBelowBar = 64 + (height - 64) / 2;
  EXPECT_NEAR((label[0].top + count[0].bottom()) / 2, middleBelowBar, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CounterAppAtSize,
                         ::testing::Values(WindowSize{800, 600}, WindowSize{1920, 1080},
                                           WindowSize{500, 900}, WindowSize{200, 400}),
                         [](const auto& info) {
                           return std::to_string(int(info.param.width)) + "x" +
                                  std::to_string(int(info.param.height));
                         });

TEST(CounterAppNarrow, LabelWrapsWhenTheWindowIsNarrowerThanIt) {
  auto host = startApplication({200, 400});
  const auto label = findText(*host, labelText);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_GT(label[0].height, 20) << "more than one line of body text";
}

// A title too long for the bar stays on one line inside it, cut with an ellipsis: nothing of it
// is drawn past the bar's end inset, nor below the bar.
TEST(CounterAppNarrow, TheTitleStaysOnOneLineInsideTheBar) {
  for (double width : {240.0, 200.0, 120.0}) {
    auto host = startApplication({width, 400});
    const auto title = findText(*host, barText);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].height, 28) << width << " px wide: one line of the title style";
    EXPECT_GE(title[0].top, 0);
    EXPECT_LE(title[0].bottom(), 64);
    EXPECT_GE(title[0].left, 24);
    EXPECT_LE(title[0].right(), width - 24);
    const Image& frame = host->frame();
    const std::uint32_t bar = frame.pixel(static_cast<int>(width) - 1, 1);
    for (int y = 0; y < 64; ++y) {
      for (int x = static_cast<int>(width) - 24; x < static_cast<int>(width); ++x) {
        ASSERT_EQ(frame.pixel(x, y), bar) << width << " px wide: ink at " << x << "," << y;
      }
    }
  }
}

TEST(CounterAppTiny, TinyAndEmptyWindowsDrawWithoutFault) {
  for (Size s : {Size{0, 0}, Size{1, 1}, Size{30, 20}, Size{0, 600}}) {
    auto host = startApplication(s);
    host->tap({s.width / 2, s.height / 2});
    EXPECT_EQ(host->frame().width(), static_cast<int>(s.width));
  }
}

// Nonsense from a platform becomes the nearest sensible size and scale: no size below nothing or
// past a million logical px, a scale from a quarter to eight, and 1 where there is no number.
struct NonsenseSize {
  const char* name;
  Size asked;
  double askedScale;
  Size drawn;
  double drawnScale;
  int frameWidth;
  int frameHeight;
  friend void PrintTo(const NonsenseSize& c, std::ostream* os) { *os << c.name; }
};

class CounterAppGivenNonsense : public ::testing::TestWithParam<NonsenseSize> {};

TEST_P(CounterAppGivenNonsense, DrawsAtTheNearestSensibleSizeAndScale) {
  const NonsenseSize& c = GetParam();
  auto host = startApplication({300, 200});
  ::testing::internal::CaptureStderr();  // a million px is too wide to draw whole, and says so
  host->resize(c.asked, c.askedScale);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(host->loop().logicalSize(), c.drawn);
  EXPECT_EQ(host->loop().devicePixelRatio(), c.drawnScale);
  EXPECT_EQ(host->frame().width(), c.frameWidth);
  EXPECT_EQ(host->frame().height(), c.frameHeight);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Sizes, CounterAppGivenNonsense,
    ::testing::Values(NonsenseSize{"NegativeSize", {-5, -1e9}, 1, {0, 0}, 1, 0, 0},
                      NonsenseSize{"NotANumberSize", {nan, 100}, 1, {0, 100}, 1, 0, 100},
                      NonsenseSize{"InfiniteSize", {infinity, -infinity}, 1, {0, 0}, 1, 0, 0},
                      NonsenseSize{"PastAMillion", {1e300, 30}, 1, {1e6, 30}, 1, 32767, 30},
                      NonsenseSize{"ZeroScale", {200, 100}, 0, {200, 100}, 0.25, 50, 25},
                      NonsenseSize{"NegativeScale", {200, 100}, -1, {200, 100}, 0.25, 50, 25},
                      NonsenseSize{"NotANumberScale", {200, 100}, nan, {200, 100}, 1, 200, 100},
                      NonsenseSize{"InfiniteScale", {200, 100}, infinity, {200, 100}, 1, 200, 100},
                      NonsenseSize{"HundredfoldScale", {200, 100}, 100, {200, 100}, 8, 1600, 800}),
    [](const auto& info) { return std::string(info.param.name); });

// A window larger than a frame may be (32767 px a side, 64 Mi pixels in all) is drawn clipped to
// its top left, as a window as wide but not as tall draws it there, and stderr says so once, not
// at each frame.
struct HugeWindow {
  const char* name;
  Size size;
  double scale;
  int frameWidth;
  int frameHeight;
  friend void PrintTo(const HugeWindow& c, std::ostream* os) { *os << c.name; }
};

class CounterAppHuge : public ::testing::TestWithParam<HugeWindow> {};

TEST_P(CounterAppHuge, IsDrawnClippedToItsTopLeft) {
  const HugeWindow& c = GetParam();
  const PixelRect topLeft{0, 0, static_cast<int>(200 * c.scale), static_cast<int>(200 * c.scale)};
  const Image expected = crop(startApplication({c.size.width, 600}, c.scale)->frame(), topLeft);
  auto host = startApplication({800, 600}, c.scale);
  ::testing::internal::CaptureStderr();
  host->resize(c.size, c.scale);
  host->resize({c.size.width - 1, c.size.height}, c.scale);  // another frame size, as clipped
  host->resize(c.size, c.scale);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const Image& frame = host->frame();
  ASSERT_EQ(frame.width(), c.frameWidth);
  ASSERT_EQ(frame.height(), c.frameHeight);
  const ImageDifference d = compareImages(crop(frame, topLeft), expected, 0);
  EXPECT_EQ(d.differingPixels, 0) << "largest delta " << d.largestChannelDelta;
  EXPECT_EQ(frame.pixel(c.frameWidth - 1, c.frameHeight - 1), frame.pixel(0, topLeft.bottom))
      << "the page's background down to the frame's last pixel";
  const std::string note = "is too large to draw whole";
  ASSERT_NE(said.find(note), std::string::npos) << said;
  EXPECT_EQ(said.find(note, said.find(note) + 1), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CounterAppHuge,
    ::testing::Values(HugeWindow{"PastTheFramesPixels", {20000, 20000}, 1, 20000, 3355},
                      HugeWindow{"PastThePixelsAtScale2", {10000, 6000}, 2, 20000, 3355},
                      HugeWindow{"PastTheTallestSide", {300, 40000}, 1, 300, 32767}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine: resident size says nothing there.
constexpr bool freedMemoryIsKept = true;
#else
constexpr bool freedMemoryIsKept = false;
#endif

// Resident memory of this process, in bytes, from the kernel's own count.
std::size_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// Every size a window is dragged through makes masks (the bar's shadow is as wide as the window)
// and frame storage of its own; none of it may stay once the window is back where it was, and
// what is made again must draw the very same pixels.
TEST(CounterAppResizedThroughEveryWidth, ComesBackToItsMemoryAndItsPixels) {
  if (freedMemoryIsKept) GTEST_SKIP() << "resident size says nothing under AddressSanitizer";
  if (residentBytes() == 0) GTEST_SKIP() << "no /proc/self/status to read resident memory from";
  auto host = startApplication({800, 600});
  const Image first = host->frame().copy();
  const std::size_t before = residentBytes();
  for (int width = 300; width <= 3000; width += 9) host->resize({double(width), 700}, 1);
  host->resize({800, 600}, 1);
  const std::size_t grown = residentBytes() - std::min(before, residentBytes());
  // What the caches keep of this screen (the bar's shadows up to their budget of 2 MiB, in
  // masks.cpp) and the frame's storage come to well under 10 MB; the masks of 300 widths would
  // be 45 MB.
  EXPECT_LT(grown, std::size_t{10} << 20) << grown / 1024 << " kB more than at 800x600 before";
  const ImageDifference d = compareImages(host->frame(), first, 0);
  ASSERT_TRUE(d.sameSize);
  EXPECT_EQ(d.differingPixels, 0) << "largest delta " << d.largestChannelDelta;
}

// The root composed again gives the same frame: same home screen, title and locales, and a
// fresh theme equal to the first.
TEST(CounterAppRoot, ComposingTheRootAgainGivesAnEquivalentFrame) {
  auto host = startApplication();
  auto frames = host->findByType<ApplicationFrame>();
  ASSERT_EQ(frames.size(), 1u);
  const auto first = static_cast<const ApplicationFrame&>(frames[0]->description()).options();
  const auto& root = static_cast<const ComposedDescription&>(*startedRoot());
  auto again = std::dynamic_pointer_cast<const ApplicationFrame>(root.build(*frames[0]));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->options().title, first.title);
  EXPECT_EQ(again->options().home, first.home);
  EXPECT_EQ(again->options().supportedLocales, first.supportedLocales);
  EXPECT_EQ(*again->options().supportedLocales, (LocaleList{{"en", "US"}}));
  EXPECT_NE(again->options().theme, first.theme);
  EXPECT_EQ(*again->options().theme, *first.theme);
}

}  // namespace
