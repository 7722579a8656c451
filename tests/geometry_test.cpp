// The rectangle and circle arithmetic that layout, damage and painting share.
#include <gtest/gtest.h>

#include <brindel/geometry.hpp>

using namespace brindel;

namespace {

// The checks below are static_asserts, so a wrong constexpr result on this 10 x 10 square at the
// origin fails the build instead of a test run.
constexpr Rect a{0, 0, 10, 10};

static_assert(a.overlaps({5, 5, 10, 10}));
// The second rectangle starts at x = 10, where a ends, so overlapping needs a shared area and not
// just a shared edge.
static_assert(!a.overlaps({10, 0, 5, 5}), "touching edges share no area");
// The union is the smallest rectangle covering both: its right edge is 20 + 5 = 25 and its bottom
// is 5 + 10 = 15.
static_assert(a.unite({20, 5, 5, 10}) == Rect{0, 0, 25, 15});
static_assert(a.unite({}) == a && Rect{}.unite(a) == a, "an empty rectangle covers nothing");
// The second rectangle spans y from -5 to 5 and x from 5 to 15, so only x 5 to 10 and y 0 to 5 lie
// inside a.
static_assert(a.intersect({5, -5, 10, 10}) == Rect{5, 0, 5, 5});

TEST(Geometry, RoundingOutCoversTheWholePixelsARectangleTouches) {
  // Rounding out floors the left and top edges and ceils the right and bottom ones: 0.5 to 2.5
  // becomes 0 to 3, and 1.25 to 1.75 becomes 1 to 2.
  EXPECT_EQ((Rect{0.5, 1.25, 2, 0.5}.roundedOut()), (Rect{0, 1, 3, 1}));
  EXPECT_EQ((Rect{2, 3, 4, 5}.roundedOut()), (Rect{2, 3, 4, 5})) << "whole already";
}

TEST(Geometry, ACirclesPixelBoundsReachItsEdgeAndTheMargin) {
  // A radius of 2.5 about 10 spans 7.5 to 12.5, rounded out to 7 to 13; a margin of 1 widens that
  // to 6 to 14. A zero radius at 0.5 with margin 1 still covers -1 to 2.
  EXPECT_EQ(circlePixelBounds({10, 10}, 2.5), (Rect{7, 7, 6, 6}));
  EXPECT_EQ(circlePixelBounds({10, 10}, 2.5, 1), (Rect{6, 6, 8, 8}));
  EXPECT_EQ(circlePixelBounds({0.5, 0.5}, 0, 1), (Rect{-1, -1, 3, 3}));
}

TEST(Geometry, ACirclesPixelReachIsItsPixelBoundsInWholePixels) {
  struct Case {
    Offset centre;
    double radius;
    double margin;
    PixelRect reach;
  };
  // Reach holds the edges themselves, not a width and height: for centre -3.25, 4.75 with radius 1
  // and margin 1, x spans -5.25 to -1.25, so -6 to -1, and y spans 2.75 to 6.75, so 2 to 7.
  const Case cases[] = {
      {{10, 10}, 2.5, 0, {7, 7, 13, 13}}, {{10, 10}, 2.5, 1, {6, 6, 14, 14}},
      {{0.5, 0.5}, 0, 1, {-1, -1, 2, 2}}, {{-3.25, 4.75}, 1, 1, {-6, 2, -1, 7}},
      {{2, 2}, 2, 0, {0, 0, 4, 4}},
  };
  for (const Case& c : cases) {
    const PixelRect reach = circlePixelReach(c.centre, c.radius, c.margin);
    EXPECT_EQ(reach, c.reach) << "centre " << c.centre.x << "," << c.centre.y << " radius "
                              << c.radius << " margin " << c.margin;
    // Both functions must agree, with the bounds' width and height taken as the reach's right
    // minus left and bottom minus top.
    EXPECT_EQ(circlePixelBounds(c.centre, c.radius, c.margin),
              (Rect{double(reach.left), double(reach.top), double(reach.right - reach.left),
                    double(reach.bottom - reach.top)}));
  }
}

TEST(Geometry, DevicePixelsAreEveryPixelALogicalRectangleTouchesAtTheScale) {
  struct Case {
    Rect logical;
    double ratio;
    PixelRect pixels;
  };
  // Edges are scaled, then rounded out: at 1.5 the left 392.13 becomes 588.195, floored to 588,
  // and the right 407.87 becomes 611.805, ceiled to 612.
  const Case cases[] = {
      {{728, 528, 56, 56}, 1, {728, 528, 784, 584}},
      {{728, 528, 56, 56}, 2, {1456, 1056, 1568, 1168}},
      {{392.13, 324, 15.74, 36}, 1, {392, 324, 408, 360}},
      {{392.13, 324, 15.74, 36}, 1.5, {588, 486, 612, 540}},
      {{0.25, 0.25, 0.5, 0.5}, 2, {0, 0, 2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devicePixels(c.logical, c.ratio), c.pixels)
        << c.logical.left << "," << c.logical.top << " " << c.logical.width << "x"
        << c.logical.height << " at " << c.ratio;
  }
}

// Two rectangles of whole pixels, either way round, and what they make together.
struct PixelPair {
  // Each PixelRect is written as left, top, right, bottom.
  PixelRect a;
  PixelRect b;
  bool overlaps;
  // Where the two do not overlap, this is the max of the left and top edges with the min of the
  // right and bottom ones, so its edges may cross: p and {20, -5, 25, 3} give {20, 0, 10, 3}.
  PixelRect intersection;
  // An empty rectangle contributes nothing to the union.
  PixelRect union_;
};

constexpr PixelRect p{0, 0, 10, 10};
constexpr PixelPair pixelPairs[] = {
    {p, {5, 5, 15, 15}, true, {5, 5, 10, 10}, {0, 0, 15, 15}},
    {p, {2, 3, 4, 5}, true, {2, 3, 4, 5}, p},
    // Touching edges share no pixel; the union still spans both.
    {p, {10, 0, 15, 5}, false, {10, 0, 10, 5}, {0, 0, 15, 10}},
    {p, {0, 10, 5, 12}, false, {0, 10, 5, 10}, {0, 0, 10, 12}},
    // Apart: the intersection is empty with its edges crossed, where the two lay.
    {p, {20, -5, 25, 3}, false, {20, 0, 10, 3}, {0, -5, 25, 10}},
    {{-8, -8, -2, -2}, p, false, {0, 0, -2, -2}, {-8, -8, 10, 10}},
    // An empty rectangle covers nothing, wherever it is.
    {p, {30, 30, 30, 40}, false, {30, 30, 10, 10}, p},
    {{-5, -5, -6, 3}, p, false, {0, 0, -6, 3}, p},
    {{}, {}, false, {}, {}},
};

// Each pair is checked both ways round, and the intersection must be empty exactly when the pair
// does not overlap; being constexpr lets the static_assert below run it at compile time.
constexpr bool pixelPairsHold() {
  for (const PixelPair& c : pixelPairs) {
    if (c.a.overlaps(c.b) != c.overlaps || c.b.overlaps(c.a) != c.overlaps) return false;
    if (c.a.intersect(c.b) != c.intersection || c.b.intersect(c.a) != c.intersection) return false;
    if (c.a.intersect(c.b).isEmpty() == c.overlaps) return false;
    if (c.a.unite(c.b) != c.union_ || c.b.unite(c.a) != c.union_) return false;
  }
  return true;
}
static_assert(pixelPairsHold());

static_assert(PixelRect{}.isEmpty());
// Left equals right, so the rectangle has no width even with rows.
static_assert(PixelRect{3, 3, 3, 9}.isEmpty(), "no columns");
static_assert(PixelRect{3, 3, 9, 2}.isEmpty(), "rows crossed");
static_assert(!PixelRect{3, 3, 4, 4}.isEmpty(), "one pixel");

}  // namespace
