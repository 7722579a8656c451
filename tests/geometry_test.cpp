// The rectangle and circle arithmetic that layout, damage and painting share.
#include <gtest/gtest.h>

#include <brindel/geometry.hpp>

using namespace brindel;

namespace {

constexpr Rect a{0, 0, 10, 10};

static_assert(a.overlaps({5, 5, 10, 10}));
static_assert(!a.overlaps({10, 0, 5, 5}), "touching edges share no area");
static_assert(a.unite({20, 5, 5, 10}) == Rect{0, 0, 25, 15});
static_assert(a.unite({}) == a && Rect{}.unite(a) == a, "an empty rectangle covers nothing");
static_assert(a.intersect({5, -5, 10, 10}) == Rect{5, 0, 5, 5});

TEST(Geometry, RoundingOutCoversTheWholePixelsARectangleTouches) {
  EXPECT_EQ((Rect{0.5, 1.25, 2, 0.5}.roundedOut()), (Rect{0, 1, 3, 1}));
  EXPECT_EQ((Rect{2, 3, 4, 5}.roundedOut()), (Rect{2, 3, 4, 5})) << "whole already";
}

TEST(Geometry, ACirclesPixelBoundsReachItsEdgeAndTheMargin) {
  EXPECT_EQ(circlePixelBounds({10, 10}, 2.5), (Rect{7, 7, 6, 6}));
  EXPECT_EQ(circlePixelBounds({10, 10}, 2.5, 1), (Rect{6, 6, 8, 8}));
  EXPECT_EQ(circlePixelBounds({0.5, 0.5}, 0, 1), (Rect{-1, -1, 3, 3}));
}

}  // namespace
