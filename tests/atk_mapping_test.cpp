// What AT-SPI is told about the application's semantics tree: the part of the Linux bridge that
// is plain C++, checked here against the real application in the headless host and against
// trees made by hand.
#include "accessibility/atspi/atk_mapping.hpp"

#include <gtest/gtest.h>

#include <semantics_fixture.hpp>

namespace brindel::atk {
namespace {

using testing::applicationWithSemantics;
using testing::buttonCentre;
using testing::HeadlessHost;
using testing::nodeNamed;
using testing::startApplication;
using Kind = Signal::Kind;

// The counter's label, which is also how its node is named in the tree, so nodeNamed finds it by
// this text.
const std::string label = "You have pushed the button this many times:";

// Every node is found by its name in the demo's tree. roleOf and objectKindOf both read only the
// node's semantics role. The heading, the label and the count therefore share the text object kind
// while differing in ATK role.
TEST(AtkMapping, RolesAndObjectKindsOfTheApplicationsNodes) {
  auto host = applicationWithSemantics();
  // The shared pointer keeps the tree alive for as long as the node references that nodeNamed
  // returns from it are in use.
  const auto tree = host->loop().semanticsTree();
  struct Case {
    std::string node;
    AtkRole role;
    ObjectKind kind;
  };
  // The window maps to a frame and the button to a push button. The count "0" is a plain label
  // like the text above it.
  const Case cases[] = {
      {"Brindel Demo", ATK_ROLE_FRAME, ObjectKind::window},
      {"Brindel Demo Home Page", ATK_ROLE_HEADING, ObjectKind::text},
      {label, ATK_ROLE_LABEL, ObjectKind::text},
      {"0", ATK_ROLE_LABEL, ObjectKind::text},
      {"Increment", ATK_ROLE_PUSH_BUTTON, ObjectKind::button},
  };
  for (const Case& c : cases) {
    const SemanticsNode& node = nodeNamed(*tree, c.node);
    EXPECT_EQ(roleOf(node.role), c.role) << c.node;
    EXPECT_EQ(objectKindOf(node.role), c.kind) << c.node;
  }
}

// The expected vectors are compared whole, so statesOf must give the four shown states first and
// then any extras in the listed order. Null stands for a node that has gone and gets DEFUNCT
// alone.
TEST(AtkMapping, StatesFollowTheNodeAndTheWindowsFocus) {
  auto host = applicationWithSemantics();
  const auto tree = host->loop().semanticsTree();
  const SemanticsNode& window = nodeNamed(*tree, "Brindel Demo");
  const SemanticsNode& button = nodeNamed(*tree, "Increment");
  // The application's button is focused in the tree as built, so the reference itself serves as
  // the focused case. Each copy below changes one flag more than the case before it.
  const SemanticsNode& focusedButton = button;
  SemanticsNode unfocusedButton = button;
  unfocusedButton.focused = false;
  // Copied from the unfocused button, so the disabled case differs from it only by enabled.
  SemanticsNode disabledButton = unfocusedButton;
  disabledButton.enabled = false;
  using States = std::vector<AtkStateType>;
  const States shown{ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE};
  // Appends the extra states after the four shown ones. The window gains RESIZABLE, and ACTIVE
  // only while the window is active. The button gains FOCUSABLE, and FOCUSED only while it is
  // focused and its window is active.
  auto with = [](States states, std::initializer_list<AtkStateType> more) {
    states.insert(states.end(), more);
    return states;
  };
  struct Case {
    const char* what;
    const SemanticsNode* node;
    WindowActivity window;
    States states;
  };
  // A disabled button keeps VISIBLE, SHOWING and FOCUSABLE but loses both ENABLED and SENSITIVE.
  const Case cases[] = {
      {"the window, focused", &window, WindowActivity::active,
       with(shown, {ATK_STATE_RESIZABLE, ATK_STATE_ACTIVE})},
      {"the window, not focused", &window, WindowActivity::inactive,
       with(shown, {ATK_STATE_RESIZABLE})},
      {"the count", &nodeNamed(*tree, "0"), WindowActivity::active, shown},
      {"the button", &unfocusedButton, WindowActivity::active, with(shown, {ATK_STATE_FOCUSABLE})},
      {"the button, focused", &focusedButton, WindowActivity::active,
       with(shown, {ATK_STATE_FOCUSABLE, ATK_STATE_FOCUSED})},
      {"the button, focused in a window not focused", &focusedButton, WindowActivity::inactive,
       with(shown, {ATK_STATE_FOCUSABLE})},
      {"the button, disabled",
       &disabledButton,
       WindowActivity::active,
       {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE}},
      {"a node gone", nullptr, WindowActivity::active, {ATK_STATE_DEFUNCT}},
  };
  // The message names the failing case, since every case runs through the same assertion.
  for (const Case& c : cases) EXPECT_EQ(statesOf(c.node, c.window), c.states) << c.what;
}

// Only the heading and the count carry attributes. The heading has its level as the text "1", and
// the count is live with polite politeness both for itself and as a container.
TEST(AtkMapping, NamesAndAttributes) {
  auto host = applicationWithSemantics();
  const auto tree = host->loop().semanticsTree();
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  const std::pair<std::string, Attributes> cases[] = {
      {"Brindel Demo", {}},
      {"Brindel Demo Home Page", {{"level", "1"}}},
      {"0", {{"live", "polite"}, {"container-live", "polite"}}},
      {"Increment", {}},
  };
  for (const auto& [name, attributes] : cases) {
    EXPECT_EQ(attributesOf(nodeNamed(*tree, name)), attributes) << name;
    // nameOf takes a node pointer and gives back exactly the name that nodeNamed matched.
    EXPECT_EQ(nameOf(&nodeNamed(*tree, name)), name);
  }
  // A copy with a value set, to show that nameOf reads the node's name and leaves the value to the
  // text interface.
  SemanticsNode valued = nodeNamed(*tree, "Increment");
  valued.value = "3";
  EXPECT_EQ(nameOf(&valued), "Increment") << "the value is the text's, not the name's";
  // A missing node or tree gives an empty name rather than failing. applicationNameOf names the
  // application after its window.
  EXPECT_EQ(nameOf(nullptr), "");
  EXPECT_EQ(applicationNameOf(tree.get()), "Brindel Demo");
  EXPECT_EQ(applicationNameOf(nullptr), "");
}

// The button at [728,528 56x56] in the window at [0,0 800x600], the window's client area at
// (100, 50) on the screen.
TEST(AtkMapping, ExtentsFromTheScreenTheWindowAndTheParent) {
  // Runs once at ratio 1 and once at ratio 2. The expected pixel offsets scale with the ratio,
  // while the client area's screen origin (100, 50) is added unscaled.
  for (double ratio : {1.0, 2.0}) {
    auto host = applicationWithSemantics(ratio);
    const auto tree = host->loop().semanticsTree();
    const SemanticsNode& button = nodeNamed(*tree, "Increment");
    // The client area's screen corner in pixels and the ratio of pixels to logical units.
    const WindowPlacement placement{100, 50, ratio};
    // The expected corner is the logical position times the ratio, truncated toward zero by the
    // int conversion.
    const int x = static_cast<int>(button.bounds.left * ratio);
    const int y = static_cast<int>(button.bounds.top * ratio);
    // The button's side of 56 logical units becomes 56 pixels at ratio 1 and 112 at ratio 2.
    const int side = static_cast<int>(56 * ratio);
    EXPECT_EQ(extentsOf(*tree, button, placement, ATK_XY_SCREEN),
              (PixelRect{100 + x, 50 + y, 100 + x + side, 50 + y + side}))
        << ratio;
    EXPECT_EQ(extentsOf(*tree, button, placement, ATK_XY_WINDOW),
              (PixelRect{x, y, x + side, y + side}))
        << ratio;
    // The window is the button's parent and starts at the client area's corner.
    EXPECT_EQ(extentsOf(*tree, button, placement, ATK_XY_PARENT),
              (PixelRect{x, y, x + side, y + side}))
        << ratio;
  }
}

// A hand-built parent and child, so that parent-relative extents can differ from window-relative
// ones. Bounds are left, top, width and height in logical units, while PixelRect is left, top,
// right and bottom in pixels.
TEST(AtkMapping, ExtentsInTheParentAreFromItsCorner) {
  SemanticsNode parent;
  parent.id = 1;
  parent.bounds = {10, 20, 100, 100};
  parent.children = {2};
  SemanticsNode child;
  child.id = 2;
  child.parent = 1;
  child.bounds = {15, 30, 10, 5};
  const SemanticsTree tree({std::make_shared<const SemanticsNode>(parent),
                            std::make_shared<const SemanticsNode>(child)});
  // At ratio 2 the child lies (15-10, 30-20) = (5, 10) from the parent's corner, which gives (10,
  // 20) in pixels. Its 10x5 size gives 20x10, hence {10, 20, 30, 30}. In the window it starts at
  // (30, 60). On the screen (100, 50) is added to give (130, 110).
  const WindowPlacement placement{100, 50, 2};
  EXPECT_EQ(extentsOf(tree, child, placement, ATK_XY_PARENT), (PixelRect{10, 20, 30, 30}));
  EXPECT_EQ(extentsOf(tree, child, placement, ATK_XY_WINDOW), (PixelRect{30, 60, 50, 70}));
  EXPECT_EQ(extentsOf(tree, child, placement, ATK_XY_SCREEN), (PixelRect{130, 110, 150, 120}));
}

// actionRequest offers the click at index 0 only, and only on an enabled node. focusRequest
// returns nothing for the count, a node that cannot take focus. A null node yields no request
// either way.
TEST(AtkMapping, RequestsOnlyWhatTheNodeOffers) {
  auto host = applicationWithSemantics();
  const auto tree = host->loop().semanticsTree();
  const SemanticsNode& button = nodeNamed(*tree, "Increment");
  SemanticsNode disabled = button;
  disabled.enabled = false;
  using Request = std::optional<SemanticsActionRequest>;
  // A request pairs the node's id with the semantics action to perform.
  EXPECT_EQ(actionRequest(&button, 0), (Request{{button.id, SemanticsAction::activate}}));
  EXPECT_EQ(actionRequest(&button, 1), std::nullopt);
  EXPECT_EQ(actionRequest(&disabled, 0), std::nullopt);
  EXPECT_EQ(actionRequest(nullptr, 0), std::nullopt);
  EXPECT_EQ(focusRequest(&button), (Request{{button.id, SemanticsAction::focus}}));
  EXPECT_EQ(focusRequest(&nodeNamed(*tree, "0")), std::nullopt);
  EXPECT_EQ(focusRequest(nullptr), std::nullopt);
  EXPECT_EQ(clickAction, "click");
}

// Each case is the clamped range the test expects for a text of length 5. An end of -1 means the
// end of the text. An end past the text becomes 5. A negative start becomes 0. An end below the
// start is raised to the start, so {4, 2} gives {4, 4}. A start past the text is kept, so {7, 9}
// clamps its end to 5 and then raises it to 7, giving {7, 7}.
TEST(AtkMapping, TextRangesStayWithinTheText) {
  struct Case {
    int start;
    int end;
    TextRange range;
  };
  const Case between[] = {
      {0, 3, {0, 3}},  {0, -1, {0, 5}}, {2, 99, {2, 5}},
      {-4, 2, {0, 2}}, {4, 2, {4, 4}},  {7, 9, {7, 7}},
  };
  for (const Case& c : between)
    EXPECT_EQ(textBetween(5, c.start, c.end), c.range) << c.start << ".." << c.end;

  struct Around {
    int offset;
    AtkTextGranularity granularity;
    TextRange range;
  };
  // Character granularity gives the one character at the offset. At the end, offset 5, the range
  // is empty, and offset -1 is taken as 0. Word, line and paragraph each give the whole text {0,
  // 5}.
  const Around around[] = {
      {2, ATK_TEXT_GRANULARITY_CHAR, {2, 3}},      {4, ATK_TEXT_GRANULARITY_CHAR, {4, 5}},
      {5, ATK_TEXT_GRANULARITY_CHAR, {5, 5}},      {-1, ATK_TEXT_GRANULARITY_CHAR, {0, 1}},
      {2, ATK_TEXT_GRANULARITY_WORD, {0, 5}},      {2, ATK_TEXT_GRANULARITY_LINE, {0, 5}},
      {2, ATK_TEXT_GRANULARITY_PARAGRAPH, {0, 5}},
  };
  for (const Around& c : around)
    EXPECT_EQ(textAround(5, c.offset, c.granularity), c.range) << c.offset << " " << c.granularity;
  EXPECT_EQ(granularityOf(ATK_TEXT_BOUNDARY_CHAR), ATK_TEXT_GRANULARITY_CHAR);
  // A word-start boundary is mapped to line granularity, in keeping with words being answered with
  // the whole text.
  EXPECT_EQ(granularityOf(ATK_TEXT_BOUNDARY_WORD_START), ATK_TEXT_GRANULARITY_LINE);
}

// A listener hears an event when its registration matches whole leading segments of the event
// name. An empty registration, "object" or "object:" hears every object event, but "object:state"
// is not a prefix segment of "object:state-changed". The camel-case spelling matches its
// hyphenated lower-case form.
TEST(AtkMapping, ListenersNamedInEitherSpelling) {
  struct Case {
    const char* registered;
    const char* event;
    bool hears;
  };
  const Case cases[] = {
      {"", "object:announcement", true},
      {"object:", "object:announcement", true},
      {"object", "object:state-changed:showing", true},
      {"object:state-changed", "object:state-changed:showing", true},
      {"Object:StateChanged", "object:state-changed:showing", true},
      {"object:state-changed:showing", "object:state-changed:showing", true},
      {"object:state-changed:focused", "object:state-changed:showing", false},
      {"object:state", "object:state-changed:showing", false},
      {"window:", "object:announcement", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listensTo(c.registered, c.event), c.hears) << c.registered << " / " << c.event;
}

// Listeners are pairs of a bus name and a registered event. Announcements are missed only where
// one client listens for showing but that same client does not listen for announcements. A second
// client that hears announcements does not make up for the first. No listeners at all, or
// listeners only for window events, count as heard.
TEST(AtkMapping, AnnouncementsAreMissedByAReaderThatListensOnlyForObjectsShown) {
  using Listeners = std::vector<std::pair<std::string, std::string>>;
  const std::pair<Listeners, Announcements> cases[] = {
      {{}, Announcements::heard},
      {{{":1.5", "object:state-changed:showing"}}, Announcements::missed},
      {{{":1.5", "object:state-changed:showing"}, {":1.5", "object:announcement"}},
       Announcements::heard},
      {{{":1.5", "object:"}}, Announcements::heard},
      {{{":1.5", "object:state-changed:showing"}, {":1.6", "object:announcement"}},
       Announcements::missed},
      {{{":1.5", "window:activate"}}, Announcements::heard},
  };
  for (const auto& [listeners, announcements] : cases)
    EXPECT_EQ(announcementsOf(listeners), announcements) << listeners.size() << " listeners";
}

// Turns a run of updates into signals. Each update is compared with the tree that came before it,
// and the tree then advances to the update's own. `before` must still own the first tree, and
// `updates` each later one, while the loop runs.
std::vector<Signal> signalsOfUpdates(const std::shared_ptr<const SemanticsTree>& before,
                                     const std::vector<SemanticsUpdate>& updates,
                                     Announcements announcements) {
  std::vector<Signal> signals;
  const SemanticsTree* tree = before.get();
  for (const SemanticsUpdate& update : updates) {
    const auto some = signalsOf(tree, update, announcements, WindowActivity::active);
    signals.insert(signals.end(), some.begin(), some.end());
    tree = update.tree.get();
  }
  return signals;
}

// Both modes start from a fresh application, so the count is "0" before the tap and "1" after it.
TEST(AtkMapping, APressTellsOfTheCountsNewTextAndAnnouncesIt) {
  for (Announcements announcements : {Announcements::heard, Announcements::missed}) {
    auto host = applicationWithSemantics();
    const auto before = host->loop().semanticsTree();
    const SemanticsId count = nodeNamed(*before, "0").id;
    host->tap(buttonCentre(*host));
    // The old text is removed before the new one is inserted, and the name change follows. The
    // announcement comes last, with a notification after it only where announcements are missed.
    std::vector<Signal> expected{
        {.kind = Kind::textRemoved, .node = count, .text = "0"},
        {.kind = Kind::textInserted, .node = count, .text = "1"},
        {.kind = Kind::nameChanged, .node = count},
        {.kind = Kind::announced, .node = count, .text = "1"},
    };
    if (announcements == Announcements::missed)
      expected.push_back({.kind = Kind::notificationShown, .node = count, .text = "1"});
    EXPECT_EQ(signalsOfUpdates(before, host->takeSemanticsUpdates(), announcements), expected);
  }
}

// A screen reader speaks the focused control when its window is activated, at open too, and
// hears that it lost focus when another window is.
TEST(AtkMapping, TheWindowsActivationTellsOfTheFocusedButton) {
  // Becoming active sends the window's ACTIVE state and its activation first, then FOCUSED for the
  // button that holds focus. Becoming inactive sends them in reverse order, so focus is lost
  // before the window is deactivated.
  auto host = applicationWithSemantics();
  const auto tree = host->loop().semanticsTree();
  const SemanticsId window = nodeNamed(*tree, "Brindel Demo").id;
  const SemanticsId button = nodeNamed(*tree, "Increment").id;
  EXPECT_EQ(
      windowActivitySignals(*tree, WindowActivity::active),
      (std::vector<Signal>{
          {.kind = Kind::stateChanged, .node = window, .state = ATK_STATE_ACTIVE, .on = true},
          {.kind = Kind::activated, .node = window, .on = true},
          {.kind = Kind::stateChanged, .node = button, .state = ATK_STATE_FOCUSED, .on = true}}));
  EXPECT_EQ(
      windowActivitySignals(*tree, WindowActivity::inactive),
      (std::vector<Signal>{
          {.kind = Kind::stateChanged, .node = button, .state = ATK_STATE_FOCUSED, .on = false},
          {.kind = Kind::stateChanged, .node = window, .state = ATK_STATE_ACTIVE, .on = false},
          {.kind = Kind::activated, .node = window, .on = false}}));
}

// The first update after semantics are enabled has no earlier tree, passed as null, and yields no
// signals even where announcements are missed.
TEST(AtkMapping, TheFirstTreeIsLearntByAskingNotBySignals) {
  auto host = startApplication();
  host->enableSemantics();
  const auto updates = host->takeSemanticsUpdates();
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(signalsOf(nullptr, updates.front(), Announcements::missed, WindowActivity::active),
            std::vector<Signal>{});
}

// A window 1 with the nodes `children` in reading order, of `role` each.
std::shared_ptr<const SemanticsTree> windowWith(std::vector<SemanticsId> children,
                                                SemanticsRole role = SemanticsRole::text) {
  // The window always has id 1. Each child has parent 1 and the given role, and every other field
  // keeps its default.
  SemanticsNode window;
  window.id = 1;
  window.role = SemanticsRole::window;
  window.children = children;
  std::vector<std::shared_ptr<const SemanticsNode>> nodes{
      std::make_shared<const SemanticsNode>(window)};
  for (SemanticsId id : children) {
    SemanticsNode node;
    node.id = id;
    node.role = role;
    node.parent = 1;
    nodes.push_back(std::make_shared<const SemanticsNode>(node));
  }
  return std::make_shared<const SemanticsTree>(std::move(nodes));
}

// A child removed is placed where it stood before, one added where it stands now.
TEST(AtkMapping, ChildrenRemovedAndAddedAtTheirPlaces) {
  // Before the update the children are 2, 3 and 4; after it they are 2, 4 and 5. Node 3 is removed
  // at index 1 in the old order and node 5 is added at index 2 in the new one. Node 4's move from
  // index 2 to 1 sends nothing.
  const auto before = windowWith({2, 3, 4});
  SemanticsUpdate update{.tree = windowWith({2, 4, 5}),
                         .added = {5},
                         .removed = {3},
                         .changed = {{1, {SemanticsProperty::children}}}};
  EXPECT_EQ(signalsOf(before.get(), update, Announcements::heard, WindowActivity::active),
            (std::vector<Signal>{{.kind = Kind::removed, .node = 3, .parent = 1, .index = 1},
                                 {.kind = Kind::added, .node = 5, .parent = 1, .index = 2}}));
}

// Each case changes one property of the node with id 2 and lists the signals it brings. Text
// signals carry no text here because the node was built with neither name nor value. A state
// signal carries the node's current value: enabled by default, not focused by default.
TEST(AtkMapping, WhichChangesMakeWhichSignals) {
  struct Case {
    const char* what;
    SemanticsRole role;
    SemanticsProperty changed;
    std::vector<Signal> expected;
  };
  const Case cases[] = {
      {"a button renamed: its name, and no text to read",
       SemanticsRole::button,
       SemanticsProperty::name,
       {{.kind = Kind::nameChanged, .node = 2}}},
      {"a heading renamed: its text as well",
       SemanticsRole::heading,
       SemanticsProperty::value,
       {{.kind = Kind::textRemoved, .node = 2},
        {.kind = Kind::textInserted, .node = 2},
        {.kind = Kind::nameChanged, .node = 2}}},
      {"enabled",
       SemanticsRole::button,
       SemanticsProperty::enabled,
       {{.kind = Kind::stateChanged, .node = 2, .state = ATK_STATE_ENABLED, .on = true},
        {.kind = Kind::stateChanged, .node = 2, .state = ATK_STATE_SENSITIVE, .on = true}}},
      {"focus lost",
       SemanticsRole::button,
       SemanticsProperty::focused,
       {{.kind = Kind::stateChanged, .node = 2, .state = ATK_STATE_FOCUSED, .on = false}}},
      {"moved",
       SemanticsRole::text,
       SemanticsProperty::bounds,
       {{.kind = Kind::boundsChanged, .node = 2}}},
      {"a heading level: nothing a client is told of",
       SemanticsRole::heading,
       SemanticsProperty::headingLevel,
       {}},
  };
  for (const Case& c : cases) {
    // The same tree stands before and after, so only the `changed` entry drives the signals.
    const auto tree = windowWith({2}, c.role);
    SemanticsUpdate update;
    update.tree = tree;
    update.changed = {{2, {c.changed}}};
    EXPECT_EQ(signalsOf(tree.get(), update, Announcements::missed, WindowActivity::active),
              c.expected)
        << c.what;
  }
}

// Focus moved in a window that is not active (by a screen reader's request) is told only once
// the window is activated.
TEST(AtkMapping, FocusMovedInAWindowNotActiveSendsNothing) {
  // The same change that sends FOCUSED off in an active window sends nothing when the window is
  // inactive.
  auto tree = windowWith({2}, SemanticsRole::button);
  SemanticsUpdate update;
  update.tree = tree;
  update.changed = {{2, {SemanticsProperty::focused}}};
  EXPECT_EQ(signalsOf(tree.get(), update, Announcements::heard, WindowActivity::inactive),
            std::vector<Signal>{});
}

// The toolkit paces announcements; the bridge announces exactly the update's, changed or not in
// that frame, with a notification where a screen reader misses announcements.
TEST(AtkMapping, AnnouncesExactlyWhatTheUpdateSays) {
  // Announcements keep the update's order. Where they are missed, each one is followed at once by
  // its notification, before the next announcement.
  const auto tree = windowWith({2, 3});
  SemanticsUpdate update;
  update.tree = tree;
  update.announcements = {{2, "10"}, {3, "b"}};
  EXPECT_EQ(signalsOf(tree.get(), update, Announcements::heard, WindowActivity::active),
            (std::vector<Signal>{{.kind = Kind::announced, .node = 2, .text = "10"},
                                 {.kind = Kind::announced, .node = 3, .text = "b"}}));
  EXPECT_EQ(signalsOf(tree.get(), update, Announcements::missed, WindowActivity::active),
            (std::vector<Signal>{{.kind = Kind::announced, .node = 2, .text = "10"},
                                 {.kind = Kind::notificationShown, .node = 2, .text = "10"},
                                 {.kind = Kind::announced, .node = 3, .text = "b"},
                                 {.kind = Kind::notificationShown, .node = 3, .text = "b"}}));
}

// A burst of presses: the count's text changes with each, and is announced at the first and
// after the last.
TEST(AtkMapping, ABurstOfPressesIsAnnouncedTwice) {
  // Ten taps 50 ms apart, then a second with no input so that any announcement held back after the
  // burst comes out.
  auto host = applicationWithSemantics();
  const auto before = host->loop().semanticsTree();
  for (int press = 0; press < 10; ++press) {
    host->tap(buttonCentre(*host));
    host->advance(std::chrono::milliseconds(50));
  }
  host->advance(std::chrono::seconds(1));
  std::vector<std::string> notified;
  int renamed = 0;
  for (const Signal& signal :
       signalsOfUpdates(before, host->takeSemanticsUpdates(), Announcements::missed)) {
    if (signal.kind == Kind::notificationShown) notified.push_back(signal.text);
    if (signal.kind == Kind::nameChanged) ++renamed;
  }
  // Every press changes the count's name once. Only the first value and the last are notified, so
  // announcements are paced while names are not.
  EXPECT_EQ(renamed, 10);
  EXPECT_EQ(notified, (std::vector<std::string>{"1", "10"}));
}

}  // namespace
}  // namespace brindel::atk
