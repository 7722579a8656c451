// Circles, rectangles and icons drawn straight into pixels against the same drawing done by cairo
// (inside a layer, which only cairo draws into): the two must agree but for anti-aliasing.
#include <gtest/gtest.h>

#include <array>
#include <brindel/canvas.hpp>
#include <functional>

#include "image_compare.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

// Dark ink, so that ink escaping a clip onto the light background shows.
constexpr Color ink = Color::rgb(0x400000).withOpacity(0.4);
// The opaque fill used for button faces and shapes, against which the translucent ink is checked.
constexpr Color face = Color::rgb(0x2196F3);

// scale is the pixels per logical unit for both the image and the canvas. draw is the same drawing
// used for both the direct path and the cairo path.
struct CircleCase {
  const char* name;
  double scale;
  std::function<void(Canvas&)> draw;
  // Lets gtest print a case by its name alone instead of dumping the std::function.
  friend void PrintTo(const CircleCase& c, std::ostream* os) { *os << c.name; }
};

// The image is 120x100 logical units times the scale, for example 180x150 at 1.5. The background
// fill stays outside the layer on both paths, so only the case's own drawing differs in how it
// reaches the pixels. endLayer(1) then composites the layer at full opacity.
Image paint(const CircleCase& c, bool throughCairo) {
  DrawingCache cache;
  Image image(static_cast<int>(120 * c.scale), static_cast<int>(100 * c.scale));
  Canvas canvas(image, c.scale, cache);
  canvas.fill(Color::rgb(0xFAFAFA));
  if (throughCairo) canvas.beginLayer();
  c.draw(canvas);
  if (throughCairo) canvas.endLayer(1);
  return image;
}

// A button face with ripples on it, as a round surface paints them.
void inCircle(Canvas& canvas, Rect area, const std::function<void()>& draw) {
  canvas.fill(area, Shape::circle(), face);
  canvas.save();
  canvas.clip(area, Shape::circle());
  draw();
  canvas.restore();
}

const Rect button{20, 20, 56, 56};

class DirectPixels : public ::testing::TestWithParam<CircleCase> {};

// Both images come from the same case and scale, so they have the same size and are compared pixel
// by pixel.
TEST_P(DirectPixels, MatchCairo) {
  const Image direct = paint(GetParam(), false);
  const Image cairo = paint(GetParam(), true);
  // Anti-aliased edges may differ a little; a circle a pixel out of place or a clip ignored
  // differs by far more.
  const ImageDifference d = compareImages(direct, cairo, 32);
  EXPECT_EQ(d.differingPixels, 0) << "largest channel delta " << d.largestChannelDelta;
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, DirectPixels,
    ::testing::Values(
        CircleCase{"solid", 1,
                   [](Canvas& c) {
                     c.fill(button, Shape::circle(), face);
                     // A circle with fractional bounds. Then a clip whose edge at x = 50 crosses
                     // the last circle, which spans 30 to 66.
                     c.fill({80.25, 60.5, 33.3, 30}, Shape::circle(), ink);
                     c.clip({0, 0, 50, 100});
                     c.fill({30, 60, 36, 36}, Shape::circle(), face);
                   }},
        CircleCase{"fractional_centre", 1,
                   [](Canvas& c) {
                     // Both centre and radius fall between pixels, so every edge pixel is partly
                     // covered.
                     const Circle circle{{40.3, 50.7}, 17.6};
                     c.fillCircles({&circle, 1}, face);
                   }},
        CircleCase{"ripple_in_button", 1,
                   [](Canvas& c) {
                     inCircle(c, button, [&] {
                       const Circle ripple{{60, 35}, 30};
                       c.fillCircles({&ripple, 1}, ink);
                     });
                   }},
        CircleCase{"eight_ripples_and_overlay", 1,
                   [](Canvas& c) {
                     inCircle(c, button, [&] {
                       c.fill(button, Shape::rectangle(), ink.withOpacity(0.08));
                       std::vector<Circle> ripples;
                       for (int i = 0; i < 8; ++i) {
                         // Eight overlapping ripples with radii growing by 6 from 5 to 47, each
                         // with a third value that falls from 1 in steps of a tenth.
                         ripples.push_back({{48.0 + i, 48.0 - i}, 5.0 + 6 * i, 1 - i / 10.0});
                       }
                       c.fillCircles(ripples, ink);
                     });
                   }},
        CircleCase{"eight_ripples_at_scale_two", 2,
                   [](Canvas& c) {
                     // The button is 112 pixels high: its ripples are covered in two bands of
                     // rows.
                     inCircle(c, button, [&] {
                       std::vector<Circle> ripples;
                       for (int i = 0; i < 8; ++i) {
                         ripples.push_back({{46.5 + i, 50.0 - i}, 4.0 + 5 * i, 1 - i / 12.0});
                       }
                       c.fillCircles(ripples, ink);
                     });
                   }},
        CircleCase{"tiny_and_empty", 1,
                   [](Canvas& c) {
                     // Radii below a pixel, zero and negative must draw alike on both paths.
                     const std::vector<Circle> circles{
                         {{10.5, 10.5}, 0.3}, {{30, 10}, 0}, {{50, 10}, -4}, {{70, 10}, 1.2}};
                     c.fillCircles(circles, face);
                   }},
        CircleCase{"beyond_the_image", 1,
                   [](Canvas& c) {
                     // Circles that reach past the image's left edge and past its lower right
                     // corner, so drawing must stop at the image's bounds.
                     const std::vector<Circle> circles{{{-10, 50}, 30}, {{115, 95}, 25}};
                     c.fillCircles(circles, face);
                   }},
        CircleCase{"under_a_rectangle_clip", 1,
                   [](Canvas& c) {
                     // A rectangle clip stacked under the circle clip that inCircle adds.
                     c.clip({30, 30, 25, 40});
                     inCircle(c, button, [&] {
                       const Circle ripple{{30, 30}, 40};
                       c.fillCircles({&ripple, 1}, ink);
                     });
                   }},
        CircleCase{"translated_at_scale_two", 2,
                   [](Canvas& c) {
                     // A translation under scale 2, so the ripple and the face both shift by 26
                     // and 14 pixels.
                     c.translate({13, 7});
                     inCircle(c, button, [&] {
                       const Circle ripple{{28, 28}, 20};
                       c.fillCircles({&ripple, 1}, ink);
                     });
                   }},
        CircleCase{"inside_a_rounded_clip", 1,
                   [](Canvas& c) {
                     c.clip({10, 10, 60, 40}, Shape::rounded(16));
                     const Circle circle{{20, 20}, 30};
                     c.fillCircles({&circle, 1}, face);
                   }},
        CircleCase{"rectangles_whole_and_not", 1.5,
                   [](Canvas& c) {
                     // At 1.5 the first rectangle lands on whole pixels, 15 to 75, while the
                     // second's edges, such as 10.3 x 1.5 = 15.45, do not.
                     c.fill({10, 10, 40, 20}, Shape::rectangle(), face);
                     c.fill({10.3, 40, 40, 20.2}, Shape::rectangle(), face);
                     c.fill({60, 10, 40, 40}, Shape::rectangle(), ink);
                     c.clip({70, 20, 100, 100});
                     // Filling the whole canvas under a clip paints only where the clip and the
                     // image overlap.
                     c.fill(Color::rgb(0x336699));
                     c.fill({50, 60, 40, 30}, Shape::rectangle(), face);
                   }},
        CircleCase{
            "icon_in_a_button", 2,
            [](Canvas& c) {
              // Outlines in a 24-unit box. Each fillPolygons call maps that box onto the rectangle
              // it is given, so a 48-unit rectangle doubles them.
              static constexpr std::array<Offset, 4> bar{{{5, 11}, {19, 11}, {19, 13}, {5, 13}}};
              static constexpr std::array<Offset, 3> wedge{{{12, 2}, {22, 20}, {2, 20}}};
              static constexpr std::array<Polygon, 2> outlines{{Polygon{bar}, Polygon{wedge}}};
              inCircle(c, button, [&] {
                c.translate({36, 36});
                c.fillPolygons({0, 0, 24, 24}, 24, outlines, ink);
              });
              c.fillPolygons({50, 0, 48, 48}, 24, outlines, face);
              c.clip({0, 0, 60, 30});
              // Starts past the image's left edge and lies partly outside the clip set above.
              c.fillPolygons({-10, 0, 48, 48}, 24, outlines, face);
            }},
        CircleCase{"shadows", 1,
                   [](Canvas& c) {
                     // Shadows of each shape kind, one under a clip and one moved by half a unit.
                     c.shadow({10, 10, 40, 30}, Shape::rectangle(), 6);
                     c.shadow(button, Shape::circle(), 12);
                     c.clip({0, 0, 60, 60});
                     c.shadow({70, 10, 30, 30}, Shape::rounded(4), 8);
                     c.translate({0.5, 0});
                     c.shadow({20, 60, 30, 20}, Shape::rectangle(), 2);
                   }},
        CircleCase{"inside_two_circle_clips", 1,
                   [](Canvas& c) {
                     // Two stacked circle clips leave only their lens-shaped overlap to paint.
                     c.clip({10, 10, 60, 60}, Shape::circle());
                     c.clip({40, 10, 60, 60}, Shape::circle());
                     c.fill({0, 0, 120, 100}, Shape::rectangle(), face);
                     const Circle circle{{55, 40}, 30};
                     c.fillCircles({&circle, 1}, ink);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Clips wait until cairo draws; whatever cairo draws must still honour every one of them.
TEST(Canvas, CairoDrawingHonoursEveryClip) {
  // Points are checked by exact colour, so each is well inside or well outside every edge.
  DrawingCache cache;
  Image image(100, 100);
  Canvas canvas(image, 1, cache);
  canvas.fill(colors::white);
  canvas.clip({10, 10, 60, 60});
  canvas.save();
  canvas.translate({20, 20});
  // After the translation this circle is centred at (40, 40) with radius 20. (22, 22) lies about
  // 25.5 from the centre, outside the circle though inside its square.
  canvas.clip({0, 0, 40, 40}, Shape::circle());
  canvas.fill({-20, -20, 200, 200}, Shape::rounded(8), colors::black);
  canvas.restore();
  canvas.save();
  // This clip meets the earlier clip of 10 to 70 in no row, so the black fill must paint nothing.
  canvas.clip({0, 80, 100, 20});
  canvas.fill(colors::black);
  canvas.restore();
  // Only rows 10 and 11 of this bar lie inside the first clip, which the save and restore pairs
  // left in place.
  canvas.fill({0, 0, 100, 12}, Shape::rounded(2), face);
  EXPECT_EQ(image.pixel(40, 40), 0xFF000000u) << "inside both clips";
  EXPECT_EQ(image.pixel(22, 22), 0xFFFFFFFFu) << "outside the circle";
  EXPECT_EQ(image.pixel(5, 40), 0xFFFFFFFFu) << "outside the first clip";
  EXPECT_EQ(image.pixel(50, 90), 0xFFFFFFFFu) << "a clip outside the first draws nothing";
  // The expected pixel has its alpha forced to opaque and face's colour in the rest.
  EXPECT_EQ(image.pixel(50, 11), 0xFF000000u | face.argb) << "the first clip still holds";
  EXPECT_EQ(image.pixel(50, 5), 0xFFFFFFFFu) << "the first clip still holds";
}

}  // namespace
