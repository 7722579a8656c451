// Where the first window opens: the wanted client area where it fits with its frame, else the
// largest of the same shape that does, centred in the work area.
#include <gtest/gtest.h>

#include <brindel/window_placement.hpp>
#include <cmath>

using namespace brindel;

namespace {

// Each case is checked three ways: the exact rectangle, that the frame around it stays inside the
// work area, and that the shape moved by less than a pixel. In the first case the framed window is
// 816 by 639, and (1040 - 639) / 2 = 200.5 comes out as 200. Adding the 31 of the frame's top puts
// the client area's top at 231.
TEST(WindowPlacement, TheWindowFitsTheWorkAreaFrameAndAllKeepingItsShape) {
  struct Case {
    const char* what;
    Size wanted;
    Rect workArea;
    EdgeInsets frame;
    Rect placed;
  };
  constexpr EdgeInsets windowsFrame{8, 31, 8, 8};
  const Case cases[] = {
      {"100% on 1920x1080 above a task bar: as wanted, centred",
       {800, 600},
       {0, 0, 1920, 1040},
       windowsFrame,
       {560, 231, 800, 600}},
      {"175% on 1920x1080: 1400x1050 is too tall, the height sets the scale",
       {1400, 1050},
       {0, 0, 1920, 1032},
       {8, 40, 8, 8},
       {304, 40, 1312, 984}},
      {"X11 at 150% on 1024x600, no frame known",
       {1200, 900},
       {0, 0, 1024, 600},
       {},
       {112, 0, 800, 600}},
      {"too wide: the width sets the scale",
       {1600, 600},
       {0, 0, 1000, 1000},
       {},
       {0, 312, 1000, 375}},
      {"a work area away from the origin (a second display, a task bar at the top)",
       {800, 600},
       {1920, 40, 1280, 984},
       {},
       {2160, 232, 800, 600}},
      {"just fits, frame and all", {800, 600}, {0, 0, 816, 639}, windowsFrame, {8, 31, 800, 600}},
      {"the other side rounds down", {1400, 1050}, {0, 0, 1000, 700}, {}, {33, 0, 933, 700}},
  };
  for (const Case& c : cases) {
    const Rect placed = firstWindowPlacement(c.wanted, c.workArea, c.frame);
    EXPECT_EQ(placed, c.placed) << c.what;
    // The frame is rebuilt around the client rectangle, with its left and top before the client
    // area and the other two sides after it.
    const Rect framed{placed.left - c.frame.left, placed.top - c.frame.top,
                      placed.width + c.frame.horizontal(), placed.height + c.frame.vertical()};
    EXPECT_TRUE(c.workArea.contains(framed)) << c.what;
    // The one-pixel tolerance allows for rounding. For example, 1400 by 1050 in 1000 by 700 gives
    // 700 high and 933.3 wide, which is kept as 933.
    EXPECT_LT(std::abs(placed.height - placed.width * c.wanted.height / c.wanted.width), 1)
        << c.what << ": the shape changed";
  }
}

// A 10 by 10 work area cannot hold even the 16 by 39 frame, so the client area shrinks to 1 by 1
// and no further.
TEST(WindowPlacement, AWorkAreaSmallerThanTheFrameStillLeavesAWindow) {
  const Rect placed = firstWindowPlacement({800, 600}, {0, 0, 10, 10}, {8, 31, 8, 8});
  EXPECT_EQ(placed.size(), (Size{1, 1}));
}

}  // namespace
