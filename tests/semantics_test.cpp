// What a screen reader's bridge gets from the toolkit: the semantics tree of the real application,
// what each frame changes in it, and the actions it sends back, all through the headless host.
#include <gtest/gtest.h>

#include <brindel/application_frame.hpp>
#include <brindel/box.hpp>
#include <brindel/buttons.hpp>
#include <brindel/icons.hpp>
#include <brindel/live_region_pacer.hpp>
#include <brindel/page.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "app_under_test.hpp"
#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;
using namespace std::chrono_literals;

namespace {

using Property = SemanticsProperty;

// The nodes of `role`, in reading order.
std::vector<const SemanticsNode*> nodesOf(const SemanticsTree& tree, SemanticsRole role) {
  std::vector<const SemanticsNode*> found;
  for (const auto& node : tree.nodes()) {
    if (node->role == role) found.push_back(node.get());
  }
  return found;
}

// The home screen with a screen reader's bridge attached from the start.
class ScreenReader : public ::testing::Test {
 protected:
  void SetUp() override {
    host->enableSemantics();
    initial = host->takeSemanticsUpdates();
  }
  const SemanticsTree& tree() const { return *host->loop().semanticsTree(); }
  const SemanticsNode& button() const { return *nodesOf(tree(), SemanticsRole::button).at(0); }
  // The label is the first text, the count the second.
  const SemanticsNode& count() const { return *nodesOf(tree(), SemanticsRole::text).at(1); }
  std::vector<SemanticsId> ids() const {
    std::vector<SemanticsId> all;
    for (const auto& node : tree().nodes()) all.push_back(node->id);
    return all;
  }

  std::unique_ptr<HeadlessHost> host = startApplication();
  std::vector<SemanticsUpdate> initial;
};

// The window opens with its button focused, as a native window opens with its first control
// focused: a screen reader speaks it with the window, and says what Space will press.
TEST_F(ScreenReader, TheWindowOpensWithTheButtonFocused) {
  EXPECT_EQ(tree().focused(), button().id);
  EXPECT_TRUE(button().focused);
  EXPECT_TRUE(findText(*host, "Increment").empty()) << "shown only once a key is used";
  host->pressKey(KeyEvent::Key::space);
  EXPECT_EQ(count().name, "1");
}

// The toolkit's focus stays on the button while another window is active, and a screen reader
// is told that it has focus only while this window is.
TEST_F(ScreenReader, FocusIsToldOnlyWhileTheWindowIsActive) {
  EXPECT_TRUE(hasFocus(button(), WindowActivity::active));
  EXPECT_FALSE(hasFocus(button(), WindowActivity::inactive));
  EXPECT_FALSE(hasFocus(count(), WindowActivity::active));
}

TEST_F(ScreenReader, TheFirstUpdateAddsEveryNodeInReadingOrder) {
  ASSERT_EQ(initial.size(), 1u);
  EXPECT_EQ(initial[0].added, ids());
  EXPECT_TRUE(initial[0].removed.empty());
  EXPECT_TRUE(initial[0].changed.empty());
  ASSERT_EQ(tree().roots().size(), 1u);
  EXPECT_EQ(tree().find(tree().roots()[0])->role, SemanticsRole::window);
  EXPECT_EQ(count().name, "0");
  EXPECT_EQ(count().liveRegion, LiveRegion::polite) << "so each new count is announced";
}

// Boxes keep their identity across rebuilds, and so do the nodes they make, although the count's
// text, the bar and the button are new descriptions at every build.
TEST_F(ScreenReader, NodesKeepTheirIdsAcrossRebuilds) {
  const std::vector<SemanticsId> before = ids();
  const SemanticsId countId = count().id;
  for (int i = 0; i < 3; ++i) host->tap(buttonCentre(*host));
  host->pressKey(KeyEvent::Key::tab);
  host->resize({640, 480}, 2);
  host->advance(1s);
  EXPECT_EQ(ids(), before);
  EXPECT_EQ(count().id, countId);
  EXPECT_EQ(count().name, "3");
}

// What one thing a user or a screen reader does changes in the tree, and nothing else.
struct DiffCase {
  std::string name;
  std::function<void(HeadlessHost&, SemanticsId button)> act;
  // By role and place in reading order: "text 1" is the count.
  std::map<std::string, SemanticsProperties> changed;
  friend void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }
};

class ScreenReaderDiff : public ScreenReader, public ::testing::WithParamInterface<DiffCase> {
 protected:
  // Names each node by its role and its place among the nodes of that role.
  std::string placeOf(SemanticsId id) const {
    const SemanticsNode* node = tree().find(id);
    const auto same = nodesOf(tree(), node->role);
    const auto at = std::find(same.begin(), same.end(), node) - same.begin();
    static const char* const roles[] = {"window", "heading", "text", "button"};
    return std::string(roles[static_cast<int>(node->role)]) + " " + std::to_string(at);
  }
};

TEST_P(ScreenReaderDiff, ChangesOnlyWhatItShould) {
  GetParam().act(*host, button().id);
  std::map<std::string, SemanticsProperties> changed;
  const std::vector<SemanticsUpdate> updates = host->takeSemanticsUpdates();
  for (const SemanticsUpdate& update : updates) {
    EXPECT_TRUE(update.added.empty());
    EXPECT_TRUE(update.removed.empty());
    EXPECT_FALSE(update.changed.empty() && update.announcements.empty())
        << "an update says what changed or what to announce";
    for (const SemanticsChange& change : update.changed) {
      SemanticsProperties& all = changed[placeOf(change.id)];
      for (int p = 0; p <= static_cast<int>(Property::children); ++p) {
        if (change.properties.contains(Property(p))) all.insert(Property(p));
      }
    }
  }
  EXPECT_EQ(changed.size(), GetParam().changed.size());
  for (const auto& [place, properties] : GetParam().changed) {
    EXPECT_TRUE(changed.count(place) && changed[place] == properties) << place;
  }
}

void press(HeadlessHost& host, SemanticsId) { host.tap(buttonCentre(host)); }
void tab(HeadlessHost& host, SemanticsId) { host.pressKey(KeyEvent::Key::tab); }
void activate(HeadlessHost& host, SemanticsId button) {
  host.requestSemanticsAction(button, SemanticsAction::activate);
}
void focus(HeadlessHost& host, SemanticsId button) {
  host.requestSemanticsAction(button, SemanticsAction::focus);
}
void narrower(HeadlessHost& host, SemanticsId) { host.resize({600, 600}, 1); }
void restOnTheButton(HeadlessHost& host, SemanticsId) {
  host.hover(buttonCentre(host));
  host.advance(1s);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ScreenReaderDiff,
    ::testing::Values(DiffCase{"press", press, {{"text 1", {Property::name}}}},
                      // The button has had focus since the window opened.
                      DiffCase{"tab", tab, {}},
                      DiffCase{"activateByScreenReader", activate, {{"text 1", {Property::name}}}},
                      DiffCase{"focusByScreenReader", focus, {}},
                      DiffCase{"tooltipShownByHover", restOnTheButton, {}},
                      DiffCase{"narrowerWindow",
                               narrower,
                               {{"window 0", {Property::bounds}},
                                {"text 0", {Property::bounds}},
                                {"text 1", {Property::bounds}},
                                {"button 0", {Property::bounds}}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScreenReader, EachActivationRaisesTheCountByOneAsAPressDoes) {
  for (int expected = 1; expected <= 3; ++expected) {
    host->requestSemanticsAction(button().id, SemanticsAction::activate);
    EXPECT_EQ(count().name, std::to_string(expected));
  }
  EXPECT_TRUE(host->loop().animating()) << "with the ripple a press makes";
  // Several requests before one turn of the loop all count, as presses do.
  host->semanticsRequests().post({button().id, SemanticsAction::activate});
  host->semanticsRequests().post({button().id, SemanticsAction::activate});
  host->pump();
  EXPECT_EQ(count().name, "5");
}

// A bridge whose platform calls it on a thread of its own only leaves requests; widget code runs
// when the UI thread's loop passes them on.
TEST_F(ScreenReader, RequestsFromAnotherThreadActOnTheLoopsNextTurn) {
  const SemanticsId id = button().id;
  std::thread provider([&] { host->semanticsRequests().post({id, SemanticsAction::activate}); });
  provider.join();
  EXPECT_EQ(count().name, "0") << "nothing acts before the loop's input step";
  host->pump();
  EXPECT_EQ(count().name, "1");
}

TEST_F(ScreenReader, RequestsForNodesWithoutTheActionOrGoneDoNothing) {
  host->requestSemanticsAction(count().id, SemanticsAction::activate);
  host->requestSemanticsAction(count().id, SemanticsAction::focus);
  host->requestSemanticsAction(12345, SemanticsAction::activate);
  EXPECT_EQ(count().name, "0");
  EXPECT_EQ(tree().focused(), button().id) << "focus stays where it was";
  EXPECT_TRUE(host->takeSemanticsUpdates().empty());
}

// Focus set by a screen reader is the keyboard's focus: the tooltip shows as it does for Tab,
// and Space presses the button.
TEST_F(ScreenReader, FocusByAScreenReaderIsKeyboardFocus) {
  host->requestSemanticsAction(button().id, SemanticsAction::focus);
  EXPECT_EQ(tree().focused(), button().id);
  EXPECT_TRUE(button().focused);
  host->advance(Tooltip::fadeIn);
  EXPECT_EQ(findText(*host, "Increment").size(), 1u);
  host->pressKey(KeyEvent::Key::space);
  EXPECT_EQ(count().name, "1");
  host->pressKey(KeyEvent::Key::tab);
  EXPECT_TRUE(button().focused) << "the only focusable box keeps focus";
}

TEST_F(ScreenReader, AnIdleScreenDrawsNoFramesForScreenReaders) {
  host->hover({10, 300});
  host->advance(1s);
  const int frames = host->framesRendered();
  host->takeSemanticsUpdates();
  host->advance(5s);
  EXPECT_EQ(host->framesRendered(), frames);
  EXPECT_TRUE(host->takeSemanticsUpdates().empty());
}

// What the updates since the last call announce, each as the node's text then; each is checked
// against the count on the screen.
class LiveRegions : public ScreenReader {
 protected:
  std::vector<std::string> announced() {
    std::vector<std::string> said;
    for (const SemanticsUpdate& update : host->takeSemanticsUpdates()) {
      for (const SemanticsAnnouncement& announcement : update.announcements) {
        EXPECT_EQ(announcement.node, count().id);
        EXPECT_EQ(announcement.text, spokenText(*update.tree->find(announcement.node)));
        said.push_back(announcement.text);
      }
    }
    return said;
  }
  using Said = std::vector<std::string>;
};

// Ten presses 50 ms apart, as fast as a user clicks: the first count is said at once, the last
// when the presses have stopped for 300 ms, and none between.
TEST_F(LiveRegions, ABurstIsAnnouncedAtItsFirstChangeAndOnceAfterItsLast) {
  for (int press = 1; press <= 10; ++press) {
    host->tap(buttonCentre(*host));
    EXPECT_EQ(announced(), press == 1 ? Said{"1"} : Said{}) << "press " << press;
    if (press < 10) host->advance(50ms);
  }
  host->advance(LiveRegionPacer::quietSpell - 1ms);
  EXPECT_EQ(announced(), Said{});
  host->advance(1ms);
  EXPECT_EQ(announced(), Said{"10"});
  EXPECT_EQ(count().name, "10");
  host->advance(5s);
  EXPECT_EQ(announced(), Said{});
}

struct GapCase {
  std::string name;
  Milliseconds gap;   // between two presses
  bool secondAtOnce;  // or 300 ms after it
  friend void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
};

class LiveRegionGaps : public LiveRegions, public ::testing::WithParamInterface<GapCase> {};

TEST_P(LiveRegionGaps, APressAfterAQuietSpellIsAnnouncedAtOnce) {
  host->tap(buttonCentre(*host));
  EXPECT_EQ(announced(), Said{"1"}) << "the first press after start";
  host->advance(GetParam().gap);
  announced();
  host->tap(buttonCentre(*host));
  if (GetParam().secondAtOnce) {
    EXPECT_EQ(announced(), Said{"2"});
  } else {
    EXPECT_EQ(announced(), Said{});
    host->advance(LiveRegionPacer::quietSpell);
    EXPECT_EQ(announced(), Said{"2"});
  }
  host->advance(5s);
  EXPECT_EQ(announced(), Said{}) << "each count is said once";
}

INSTANTIATE_TEST_SUITE_P(Gaps, LiveRegionGaps,
                         ::testing::Values(GapCase{"aSecond", 1s, true},
                                           GapCase{"theQuietSpell", 300ms, true},
                                           GapCase{"justWithinIt", 299ms, false},
                                           GapCase{"fastClicks", 50ms, false}),
                         [](const auto& info) { return info.param.name; });

// A held change is the only reason for a timer, and once said nothing is left to wake for: the
// idle window sleeps until input, and draws no frame.
TEST_F(LiveRegions, NothingHeldLeavesNoTimer) {
  host->requestSemanticsAction(button().id, SemanticsAction::activate);
  host->advance(50ms);
  host->requestSemanticsAction(button().id, SemanticsAction::activate);
  EXPECT_EQ(host->loop().untilNextTimer(), LiveRegionPacer::quietSpell) << "while one is held";
  host->advance(1s);
  EXPECT_EQ(announced(), (Said{"1", "2"}));
  EXPECT_EQ(host->loop().untilNextTimer(), std::nullopt);
  EXPECT_EQ(host->loop().sleepLimit(), std::nullopt);
  const int frames = host->framesRendered();
  host->advance(5s);
  EXPECT_EQ(host->framesRendered(), frames);
}

// A screen reader's own presses are presses: a burst of them is paced the same way.
TEST_F(LiveRegions, ActivationsByAScreenReaderArePacedAsPresses) {
  for (int press = 1; press <= 80; ++press) {
    host->requestSemanticsAction(button().id, SemanticsAction::activate);
    host->advance(10ms);
  }
  host->advance(1s);
  EXPECT_EQ(announced(), (Said{"1", "80"}));
}

DescriptionPtr plainButton(std::string name) {
  return make<Semantics>(
      {.role = SemanticsRole::button,
       .name = std::move(name),
       .child =
           make<Focus>({.focusable = true, .child = make<Sized>({.width = 10, .height = 10})})});
}

// Focus can move where no widget builds again for it; the tree follows all the same. The first
// button has focus from the start, and Tab moves it to the second.
TEST(ScreenReaderFocus, FocusMovedWithoutARebuildIsInTheNextUpdate) {
  HeadlessHost host(make<Column>({.children = {plainButton("first"), plainButton("second")}}));
  host.enableSemantics();
  const std::vector<SemanticsUpdate> first = host.takeSemanticsUpdates();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].tree->find(first[0].tree->focused())->name, "first");
  host.pressKey(KeyEvent::Key::tab);
  const std::vector<SemanticsUpdate> updates = host.takeSemanticsUpdates();
  ASSERT_EQ(updates.size(), 1u);
  ASSERT_EQ(updates[0].changed.size(), 2u);
  for (const SemanticsChange& change : updates[0].changed)
    EXPECT_EQ(change.properties, SemanticsProperties{Property::focused});
  EXPECT_EQ(updates[0].tree->find(updates[0].tree->focused())->name, "second");
}

struct ScaleCase {
  double scale;
  PixelRect buttonPixels;
  friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "scale " << c.scale; }
};

class ScreenReaderAtScale : public ::testing::TestWithParam<ScaleCase> {};

// Bounds are logical pixels in the window at any scale, and device pixels on request.
TEST_P(ScreenReaderAtScale, BoundsAreWhereTheBoxesAre) {
  auto host = startApplication({800, 600}, GetParam().scale);
  host->enableSemantics();
  const SemanticsTree& tree = *host->loop().semanticsTree();
  const SemanticsNode& button = *nodesOf(tree, SemanticsRole::button).at(0);
  EXPECT_EQ(button.bounds, (Rect{800 - 16 - 56, 600 - 16 - 56, 56, 56}));
  EXPECT_EQ(button.bounds, host->findByType<FloatingActionButton>().at(0)->globalBounds());
  EXPECT_EQ(button.deviceBounds(GetParam().scale), GetParam().buttonPixels);
  EXPECT_EQ(nodesOf(tree, SemanticsRole::text).at(1)->bounds, findText(*host, "0").at(0));
  EXPECT_EQ(tree.find(tree.roots()[0])->bounds, (Rect{0, 0, 800, 600}));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScreenReaderAtScale,
                         ::testing::Values(ScaleCase{1, {728, 528, 784, 584}},
                                           ScaleCase{2, {1456, 1056, 1568, 1168}},
                                           ScaleCase{1.5, {1092, 792, 1176, 876}}));

// A button without a press handler is disabled: a screen reader can neither press nor focus it.
TEST(ScreenReaderButton, WithoutAHandlerItIsDisabled) {
  for (const bool handled : {true, false}) {
    SCOPED_TRACE(handled ? "with a handler" : "without");
    int presses = 0;
    std::function<void()> onPressed;
    if (handled) onPressed = [&] { ++presses; };
    HeadlessHost host(make<ApplicationFrame>(
        {.home = make<Page>(
             {.floatingActionButton = make<FloatingActionButton>(
                  {.tooltip = "Add", .onPressed = onPressed, .child = make<Icon>(icons::add)})})}));
    host.enableSemantics();
    const SemanticsNode& button =
        *nodesOf(*host.loop().semanticsTree(), SemanticsRole::button).at(0);
    EXPECT_EQ(button.name, "Add");
    EXPECT_EQ(button.enabled, handled);
    EXPECT_EQ(button.focusable, handled);
    const SemanticsActions offered =
        handled ? SemanticsActions{SemanticsAction::activate, SemanticsAction::focus}
                : SemanticsActions{};
    EXPECT_EQ(button.actions, offered);
    host.requestSemanticsAction(button.id, SemanticsAction::activate);
    EXPECT_EQ(presses, handled ? 1 : 0);
  }
}

TEST(ScreenReaderText, AnnouncesItsChangesPolitelyUnlessTurnedOff) {
  for (const LiveRegion live : {LiveRegion::polite, LiveRegion::off}) {
    HeadlessHost host(make<Text>("12:00", std::nullopt, TextAlign::start, live), {100, 40});
    host.enableSemantics();
    const SemanticsNode& text = *host.loop().semanticsTree()->nodes()[0];
    EXPECT_EQ(text.name, "12:00");
    EXPECT_EQ(text.liveRegion, live);
  }
  HeadlessHost plain(make<Text>("x"), {100, 40});
  plain.enableSemantics();
  EXPECT_EQ(plain.loop().semanticsTree()->nodes()[0]->liveRegion, LiveRegion::polite);
}

// A box that counts how often the semantics pass asks it what it means.
class Counted final : public BoxDescription {
 public:
  explicit Counted(int& asked) : asked_(asked) {}
  std::unique_ptr<Box> createBox(Context&) const override {
    return std::make_unique<CountedBox>(asked_);
  }
  void updateBox(Box&, Context&) const override {}

 private:
  class CountedBox final : public Box {
   public:
    explicit CountedBox(int& asked) : asked_(asked) {}
    std::optional<SemanticsAnnotation> semantics() const override {
      ++asked_;
      return std::nullopt;
    }

   private:
    int& asked_;
  };
  int& asked_;
};

// Without a bridge, frames cost what they cost before semantics existed: no box is asked, no
// tree is kept and frames carry no update.
TEST(ScreenReaderAbsent, NoSemanticsWorkHappensUntilABridgeEnablesIt) {
  int asked = 0;
  HeadlessHost host(make<ApplicationFrame>(
      {.home = make<Page>({.body = make<Counted>(asked),
                           .floatingActionButton = make<FloatingActionButton>(
                               {.tooltip = "Add", .onPressed = [] {}})})}));
  const Offset button = host.findByType<FloatingActionButton>().at(0)->globalBounds().centre();
  host.tap(button);
  host.pressKey(KeyEvent::Key::tab);
  host.resize({400, 300}, 2);
  host.advance(1s);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(host.loop().semanticsEnabled());
  EXPECT_EQ(host.loop().semanticsTree(), nullptr);
  EXPECT_TRUE(host.takeSemanticsUpdates().empty());

  host.enableSemantics();
  EXPECT_GT(asked, 0);
  EXPECT_EQ(host.takeSemanticsUpdates().size(), 1u);
}

}  // namespace
