// Where a window opens beside the windows of its program already on the screen: down and right
// by the title bar's height from every one it would cover, and back at the work area's top left
// once the steps reach past it.
#include <gtest/gtest.h>

#include <brindel/window_cascade.hpp>
#include <vector>

using namespace brindel;

namespace {

constexpr Rect workArea{0, 0, 1280, 1024};
constexpr Size windowSize{800, 600};
constexpr double titleBar = 30;

TEST(WindowCascade, AWindowStepsAwayFromEveryWindowOfItsProgramItWouldCover) {
  struct Case {
    const char* what;
    Offset wanted;
    std::vector<Offset> standing;
    Offset opened;
  };
  const Case cases[] = {
      {"none standing: where it was to go", {240, 212}, {}, {240, 212}},
      {"one standing elsewhere: where it was to go", {240, 212}, {{241, 212}}, {240, 212}},
      {"one where it was to go: a title bar down and right", {240, 212}, {{240, 212}}, {270, 242}},
      {"its client area or its frame there, as a window manager framed it: the same",
       {240, 212},
       {{244, 242}, {240, 212}},
       {270, 242}},
      {"two already cascaded, in any order: past both",
       {240, 212},
       {{270, 242}, {240, 212}},
       {300, 272}},
      {"one cascaded but the first gone: where the first stood",
       {240, 212},
       {{270, 242}},
       {240, 212}},
      {"the next step reaches past the right edge: the work area's top left",
       {480, 212},
       {{480, 212}},
       {0, 0}},
      {"the next step reaches past the bottom: the work area's top left",
       {240, 424},
       {{240, 424}},
       {0, 0}},
      {"the work area's top left taken too: cascading from there",
       {480, 424},
       {{480, 424}, {0, 0}},
       {30, 30}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cascadedWindowOrigin(c.wanted, windowSize, c.standing, titleBar, workArea), c.opened)
        << c.what;
  }
}

TEST(WindowCascade, AWorkAreaAwayFromTheOriginRestartsAtItsOwnCorner) {
  constexpr Rect secondDisplay{1920, 40, 1280, 984};
  const std::vector<Offset> standing{{2400, 424}};
  EXPECT_EQ(cascadedWindowOrigin({2400, 424}, windowSize, standing, titleBar, secondDisplay),
            (Offset{1920, 40}));
}

TEST(WindowCascade, EveryPlaceTakenStillOpensTheWindow) {
  // A window as large as the work area has one place; with it taken, the window opens there
  // rather than searching for ever.
  const std::vector<Offset> standing{{0, 0}};
  EXPECT_EQ(cascadedWindowOrigin({0, 0}, {1280, 1024}, standing, titleBar, workArea),
            (Offset{0, 0}));
  std::vector<Offset> diagonal;
  for (int i = 0; i < 20; ++i) diagonal.push_back({i * titleBar, i * titleBar});
  const Offset opened = cascadedWindowOrigin({0, 0}, windowSize, diagonal, titleBar, workArea);
  EXPECT_TRUE(workArea.contains(Rect::at(opened, windowSize)));
}

}  // namespace
