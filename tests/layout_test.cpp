// Layout and paint of the basic descriptions, checked by geometry and by pixel probes.
#include <gtest/gtest.h>

#include <brindel/headless.hpp>
#include <brindel/widgets.hpp>

using namespace brindel;
using namespace brindel::testing;

namespace {

// A fixed-size Surface filled with one colour; blocks() finds it through its Sized wrapper.
DescriptionPtr block(double w, double h, Color color = colors::black) {
  return make<Sized>({.width = w, .height = h, .child = make<Surface>({.color = color})});
}

// Each block's global bounds, in the order findByType returns them.
std::vector<Rect> blocks(const HeadlessHost& host) {
  std::vector<Rect> rects;
  for (Element* e : host.findByType<Sized>()) rects.push_back(e->globalBounds());
  return rects;
}

// With 50 px of children in a 300 px column, 250 px are free: start puts the first block at top 0,
// centre at 125 and end at 250. Centred across the 400 px width, the 100 px block's left is 150.
struct ColumnCase {
  AxisAlignment main;
  AxisAlignment cross;
  double firstTop;
  double firstLeft;
  friend void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << "main " << int(c.main) << ", cross " << int(c.cross);
  }
};

class ColumnLayout : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnLayout, PlacesChildrenOneBelowTheOther) {
  const ColumnCase c = GetParam();
  HeadlessHost host(make<Column>({.mainAxisAlignment = c.main,
                                  .crossAxisAlignment = c.cross,
                                  .children = {block(100, 20), block(50, 30)}}),
                    {400, 300});
  const auto rects = blocks(host);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].top, c.firstTop);
  EXPECT_EQ(rects[0].left, c.firstLeft);
  // The second block starts where the first one ends.
  EXPECT_EQ(rects[1].top, rects[0].bottom());
}

// The window's tight constraints make the column 400 x 300.
INSTANTIATE_TEST_SUITE_P(
    Alignments, ColumnLayout,
    ::testing::Values(ColumnCase{AxisAlignment::start, AxisAlignment::centre, 0, 150},
                      ColumnCase{AxisAlignment::centre, AxisAlignment::centre, 125, 150},
                      ColumnCase{AxisAlignment::end, AxisAlignment::start, 250, 0}));

TEST(Layout, CentreAndPaddingPlaceTheirChild) {
  HeadlessHost centred(make<Centre>(block(100, 50)), {400, 300});
  // (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
  EXPECT_EQ(blocks(centred).front(), (Rect{150, 125, 100, 50}));

  HeadlessHost padded(
      make<Padding>(EdgeInsets{10, 20, 30, 40}, make<Align>(Alignment{-1, -1}, block(5, 5))),
      {400, 300});
  // Alignment {-1, -1} pins the block to the top left, so it lands at the first two insets, 10 and
  // 20.
  EXPECT_EQ(blocks(padded).front(), (Rect{10, 20, 5, 5}));
}

TEST(Paint, SurfacesFillTheirShapeAndChildrenAreClippedToIt) {
  HeadlessHost host(make<Centre>(make<Sized>(
                        {.width = 40,
                         .height = 40,
                         .child = make<Surface>({.color = Color::rgb(0xFF0000),
                                                 .shape = Shape::circle(),
                                                 .child = block(40, 40, Color::rgb(0x0000FF))})})),
                    {100, 100});
  const Image& f = host.frame();
  // The 40 px circle centred in 100 px spans 30 to 70, so its centre at 50, 50 shows the child.
  EXPECT_EQ(f.pixel(50, 50), 0xFF0000FFu) << "child inside the circle";
  // The pixel at 31, 31 lies about 26.9 px from the centre, which is beyond the radius of 20 but
  // inside the square.
  EXPECT_EQ(f.pixel(31, 31), 0xFFFFFFFFu) << "corner of the square is outside the circle";
  EXPECT_EQ(f.pixel(10, 10), 0xFFFFFFFFu);
}

TEST(Paint, ScaleTwoDrawsTwiceAsManyPixels) {
  // At scale 2 the 10 px block covers device pixels 0 to 19, so pixel 19 is black and pixel 20 is
  // white.
  HeadlessHost host(make<Align>(Alignment{-1, -1}, block(10, 10)), {50, 40}, 2);
  EXPECT_EQ(host.frame().width(), 100);
  EXPECT_EQ(host.frame().height(), 80);
  EXPECT_EQ(host.frame().pixel(19, 19), 0xFF000000u);
  EXPECT_EQ(host.frame().pixel(20, 20), 0xFFFFFFFFu);
}

TEST(Paint, ElevationCastsAShadowBelowNotAbove) {
  HeadlessHost host(make<Centre>(make<Sized>(
                        {.width = 40, .height = 40, .child = make<Surface>({.elevation = 6})})),
                    {100, 100});
  const Image& f = host.frame();
  // Darkness is 255 minus the pixel's low byte, so it is 0 where that byte is 255.
  auto darkness = [&](int x, int y) { return 255 - static_cast<int>(f.pixel(x, y) & 0xFF); };
  // The surface ends at y = 70, so y = 74 lies 4 px below it.
  EXPECT_GT(darkness(50, 74), 10) << "just below the surface";
  EXPECT_LT(darkness(50, 28), darkness(50, 74)) << "less above than below";
  EXPECT_EQ(darkness(50, 99), 0) << "gone well away from it";
}

// Layout is skipped where constraints and properties stayed: boxes count their own layouts.
class CountingBox : public Box {
 public:
  // Each field is read by layout or paint; the tests change them only through setLayoutProperty
  // and setPaintProperty, which mark what needs doing.
  double width = 10;
  Color color;
  int layouts = 0;
  bool follows = false;

 protected:
  // Counts each real layout and lays out every child with loosened constraints; its own size is
  // its width by 10, fitted to the constraints.
  Size performLayout(const Constraints& constraints) override {
    ++layouts;
    for (Box* child : children()) child->layout(constraints.loosen());
    return constraints.constrain({width, 10});
  }
  // Returning true makes the box be laid out on every pass, even when nothing about it changed.
  bool followsOtherBoxes() const override { return follows; }
};

struct LayoutCache : ::testing::Test {
  CountingBox root;
  CountingBox changing;
  CountingBox steady;
  const Constraints window = Constraints::loose({400, 300});
  // SetUp already lays the tree out once, so each test starts with every box's count at 1.
  void SetUp() override {
    root.setChildren({&changing, &steady});
    root.layout(window);
  }
  // The children are detached before the member boxes are destroyed.
  void TearDown() override { root.setChildren({}); }
};

TEST_F(LayoutCache, UnchangedTreeIsNotLaidOutAgain) {
  root.layout(window);
  EXPECT_EQ(root.layouts, 1);
  EXPECT_EQ(changing.layouts, 1);
  EXPECT_FALSE(root.needsLayout());
}

TEST_F(LayoutCache, ASizeChangeLaysOutTheBoxAndItsAncestorsOnly) {
  // Setting a layout property marks the box and its ancestors as needing layout.
  changing.setLayoutProperty(changing.width, 30.0);
  EXPECT_TRUE(root.needsLayout());
  root.layout(window);
  EXPECT_EQ(changing.size().width, 30);
  EXPECT_EQ(root.layouts, 2);
  EXPECT_EQ(changing.layouts, 2);
  EXPECT_EQ(steady.layouts, 1) << "its sibling kept its size";
}

TEST_F(LayoutCache, NewConstraintsLayOutAgain) {
  // Tight 200 x 100 constraints differ from the loose window, so the cached layout cannot be
  // reused.
  root.layout(Constraints::tight({200, 100}));
  EXPECT_EQ(root.layouts, 2);
  EXPECT_EQ(root.size(), (Size{200, 100}));
}

TEST_F(LayoutCache, ALookChangeOnlyRepaints) {
  changing.setPaintProperty(changing.color, Color::rgb(0xFF0000));
  EXPECT_FALSE(root.needsLayout());
}

TEST_F(LayoutCache, ABoxThatFollowsOthersIsLaidOutEveryPass) {
  changing.follows = true;
  changing.markNeedsLayout();
  root.layout(window);
  root.layout(window);
  // One layout in SetUp plus one for each of the two passes gives 3.
  EXPECT_EQ(changing.layouts, 3);
  EXPECT_EQ(steady.layouts, 1);
}

// The inner scope destroys passing while root still lists it, and its going away must mark root
// for layout.
TEST_F(LayoutCache, LosingAChildLaysOutTheParent) {
  {
    CountingBox passing;
    root.setChildren({&changing, &steady, &passing});
    root.layout(window);
    EXPECT_EQ(root.layouts, 2);
  }
  EXPECT_TRUE(root.needsLayout()) << "the child's box went away";
}

// Hears the pointer events the router hands it, over all of its 100 px square.
class ListeningBox : public Box {
 public:
  std::vector<std::pair<PointerEvent::Phase, PointerEvent::Button>> heard;
  bool wantsPointer() const override { return true; }
  void handlePointer(const PointerEvent& event) override {
    heard.emplace_back(event.phase, event.button);
  }

 protected:
  Size performLayout(const Constraints& constraints) override {
    return constraints.constrain({100, 100});
  }
  // Every point of the box counts as a hit, so the router can pick it anywhere inside.
  bool hitsSelf(Offset) const override { return true; }
};

// Its children side by side, 100 px apart.
class RowBox : public Box {
 protected:
  Size performLayout(const Constraints& constraints) override {
    double left = 0;
    for (Box* child : children()) {
      // Each child gets exactly 100 x 100, placed 100 px to the right of the one before.
      child->layout(Constraints::tight({100, 100}));
      place(*child, {left, 0});
      left += 100;
    }
    return constraints.constrain({left, 100});
  }
};

// Another button's press and release go to the box under the pointer and leave the primary
// press captured by the box it went down on, so that its release still reaches that box.
TEST(PointerRouting, OtherButtonsPassByWithoutTakingThePrimaryPress) {
  using Phase = PointerEvent::Phase;
  using Button = PointerEvent::Button;
  // Declared first, so it is destroyed after the boxes.
  PointerRouter router;  // outlives the boxes, which tell it when they go
  ListeningBox left;
  ListeningBox right;
  RowBox row;
  row.setChildren({&left, &right});
  row.layout(Constraints::loose({400, 300}));
  const PointerEvent::Kind mouse = PointerEvent::Kind::mouse;
  // Events without a kind or button are primary-button events. The primary press goes down on the
  // left box and captures it, so the move and the primary release reach the left box even at x =
  // 150, while the secondary press and release reach the right box under the pointer.
  router.dispatch(row, {Phase::down, {50, 50}});
  router.dispatch(row, {Phase::move, {150, 50}});
  router.dispatch(row, {Phase::down, {150, 50}, mouse, Button::secondary});
  router.dispatch(row, {Phase::up, {150, 50}, mouse, Button::secondary});
  router.dispatch(row, {Phase::up, {150, 50}});
  using Heard = std::vector<std::pair<Phase, Button>>;
  EXPECT_EQ(left.heard, (Heard{{Phase::down, Button::primary},
                               {Phase::move, Button::primary},
                               {Phase::up, Button::primary}}));
  EXPECT_EQ(right.heard, (Heard{{Phase::down, Button::secondary}, {Phase::up, Button::secondary}}));
  // Detaches the children before the boxes are destroyed.
  row.setChildren({});
}

}  // namespace
