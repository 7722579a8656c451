// Every description that makes a box, with its child left out: a spacer, an empty surface, an
// area or focus over nothing. Each goes through a whole life: mount, layout, paint, hit tests,
// semantics, rebuilds to a child and back to none.
#include <gtest/gtest.h>

#include <brindel/buttons.hpp>
#include <brindel/headless.hpp>
#include <brindel/page.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
#include <functional>
#include <string>
#include <vector>

#include "image_compare.hpp"
#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

using MakeWith = std::function<DescriptionPtr(DescriptionPtr child)>;

struct ChildlessCase {
  const char* name;
  // The description with `child` in its one place, or with the place empty for nullptr.
  MakeWith describe;
  friend void PrintTo(const ChildlessCase& c, std::ostream* os) { *os << c.name; }
};

// Shows what `describe` makes of the child it is given; `give` swaps the child and rebuilds.
class Holder final : public StatefulDescription {
 public:
  Holder(MakeWith describe, std::function<void(DescriptionPtr)>& give)
      : describe(std::move(describe)), give(give) {}
  MakeWith describe;
  std::function<void(DescriptionPtr)>& give;
  std::unique_ptr<State> createState() const override;
};

class HolderState final : public State {
 public:
  void initState() override {
    description<Holder>().give = [this](DescriptionPtr child) {
      changeState([&] { child_ = std::move(child); });
    };
  }
  DescriptionPtr build(Context&) override { return description<Holder>().describe(child_); }

 private:
  DescriptionPtr child_;
};

std::unique_ptr<State> Holder::createState() const { return std::make_unique<HolderState>(); }

class AbsentChild : public ::testing::TestWithParam<ChildlessCase> {};

TEST_P(AbsentChild, MountsLaysOutPaintsHitTestsAndRebuilds) {
  std::function<void(DescriptionPtr)> give;
  // Under an overlay, which a tooltip needs, at the top left so that there is room around it.
  HeadlessHost host(
      make<Overlay>(make<Align>(Alignment{-1, -1}, make<Holder>(GetParam().describe, give))),
      {200, 150});
  EXPECT_EQ(host.framesRendered(), 1);
  host.enableSemantics();
  host.hover({10, 10});
  host.tap({10, 10});
  host.pressKey(KeyEvent::Key::tab);
  host.pressKey(KeyEvent::Key::enter);
  host.leaveWindow();

  give(make<Text>("here"));
  host.pump();
  EXPECT_EQ(findText(host, "here").size(), 1u) << "a child that comes is shown";
  host.tap({5, 5});

  give(nullptr);
  host.pump();
  EXPECT_TRUE(findText(host, "here").empty()) << "and one that goes is gone";
  host.tap({5, 5});
  host.resize({120, 90}, 2);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBoxMaker, AbsentChild,
    ::testing::Values(
        ChildlessCase{
            "Spacer",
            [](DescriptionPtr c) { return make<Sized>({.height = 8, .child = std::move(c)}); }},
        ChildlessCase{"Align",
                      [](DescriptionPtr c) {
                        return make<Align>(Alignment{1, 1}, std::move(c));
                      }},
        ChildlessCase{"Centre", [](DescriptionPtr c) { return make<Centre>(std::move(c)); }},
        ChildlessCase{"Padding",
                      [](DescriptionPtr c) {
                        return make<Padding>(EdgeInsets{4, 4, 4, 4}, std::move(c));
                      }},
        ChildlessCase{"Surface",
                      [](DescriptionPtr c) {
                        return make<Surface>({.elevation = 4, .child = std::move(c)});
                      }},
        ChildlessCase{"PointerArea",
                      [](DescriptionPtr c) {
                        return make<PointerArea>({.onPress = [](Offset) {},
                                                  .onLongPress = [] {},
                                                  .cursor = Cursor::hand,
                                                  .child = std::move(c)});
                      }},
        ChildlessCase{"Focus",
                      [](DescriptionPtr c) {
                        return make<Focus>({.focusable = true, .child = std::move(c)});
                      }},
        ChildlessCase{"ColumnWithAGap",
                      [](DescriptionPtr c) {
                        return make<Column>({.children = {nullptr, std::move(c), nullptr}});
                      }},
        ChildlessCase{"Semantics",
                      [](DescriptionPtr c) {
                        return make<Semantics>({.role = SemanticsRole::button,
                                                .onActivate = [] {},
                                                .descendants = SemanticsDescendants::merged,
                                                .child = std::move(c)});
                      }},
        ChildlessCase{"Stack",
                      [](DescriptionPtr c) { return make<Stack>(DescriptionList{std::move(c)}); }},
        ChildlessCase{"Tooltip",
                      [](DescriptionPtr c) {
                        return make<Tooltip>({.message = "tip", .child = std::move(c)});
                      }},
        ChildlessCase{"FloatingActionButton",
                      [](DescriptionPtr c) {
                        return make<FloatingActionButton>(
                            {.tooltip = "tip", .onPressed = [] {}, .child = std::move(c)});
                      }},
        ChildlessCase{"TopAppBar",
                      [](DescriptionPtr c) { return make<TopAppBar>({.title = std::move(c)}); }},
        ChildlessCase{"PageBodyOnly",
                      [](DescriptionPtr c) { return make<Page>({.body = std::move(c)}); }}),
    [](const ::testing::TestParamInfo<ChildlessCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A line limit is part of the text's style: changing only the limit lays the text out again.
TEST(ParagraphLineLimit, ChangingOnlyTheLimitLaysTheTextOutAgain) {
  std::function<void(DescriptionPtr)> give;
  const MakeWith hundredWide = [](DescriptionPtr c) {
    return make<Sized>({.width = 100, .child = std::move(c)});
  };
  HeadlessHost host(make<Align>(Alignment{-1, -1}, make<Holder>(hundredWide, give)), {200, 150});
  const std::string words = "You have pushed the button this many times:";
  const TextStyle wrapping{.fontSize = 14, .lineHeight = 20};
  TextStyle oneLine = wrapping;
  oneLine.maxLines = 1;
  oneLine.overflow = TextOverflow::ellipsis;
  auto heightWith = [&](const TextStyle& style) {
    give(make<Text>(words, style));
    host.pump();
    const auto found = findText(host, words);
    return found.size() == 1 ? found[0].height : -1.0;
  };
  EXPECT_GT(heightWith(wrapping), 20);
  EXPECT_EQ(heightWith(oneLine), 20);
  EXPECT_GT(heightWith(wrapping), 20) << "and back again";
}

// Where a window grows, what comes into view is painted even when no box covers it: the frame's
// storage there still holds what a larger window showed before, here a square that has moved.
TEST(WindowResized, PaintsWhatComesIntoViewWhereNoBoxIs) {
  const auto square = make<Centre>(make<Sized>(
      {.width = 50, .height = 50, .child = make<Surface>({.color = Color{0xFFE53935}})}));
  HeadlessHost host(square, {400, 300});
  host.resize({210, 160}, 1);
  host.resize({300, 300}, 1);
  const HeadlessHost fresh(square, {300, 300});
  const ImageDifference d = compareImages(host.frame(), fresh.frame(), 0);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.differingPixels, 0);
}

}  // namespace

// What a Focus hears: the window's first focus comes without its indicator, which a key the
// toolkit names brings where focus is, Tab moves with it, and a modifier alone (`other`, as the
// Alt of a window switch) leaves as it was.
TEST(FocusIndicator, ComesWithTheKeyboardAfterTheWindowsFirstFocus) {
  using Key = KeyEvent::Key;
  std::vector<std::string> heard;
  auto focus = [&heard](std::string name) {
    return make<Focus>({.focusable = true,
                        .onFocusChange =
                            [&heard, name](FocusWithin within) {
                              static const char* const words[] = {"out", "hidden", "shown"};
                              heard.push_back(name + " " + words[static_cast<int>(within)]);
                            },
                        .child = make<Sized>({.width = 10, .height = 10})});
  };
  HeadlessHost host(make<Column>({.children = {focus("first"), focus("second")}}));
  EXPECT_EQ(heard, std::vector<std::string>{"first hidden"});
  struct Step {
    Key key;
    std::vector<std::string> heard;
  };
  const Step steps[] = {
      {Key::other, {}},
      {Key::escape, {"first shown"}},
      {Key::space, {}},
      {Key::tab, {"first out", "second shown"}},
  };
  for (const Step& step : steps) {
    heard.clear();
    host.pressKey(step.key);
    EXPECT_EQ(heard, step.heard) << "key " << static_cast<int>(step.key);
  }
}
