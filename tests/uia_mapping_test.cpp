// What UI Automation is told about the application's semantics tree: the part of the Windows
// bridge that is plain C++, checked here against the real application in the headless host.
#include "accessibility/uia/uia_mapping.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <semantics_fixture.hpp>
#include <set>

namespace brindel::uia {
namespace {

using testing::applicationWithSemantics;
using testing::buttonCentre;
using testing::HeadlessHost;
using testing::nodeNamed;
using testing::startApplication;

PropertyValue number(int n) { return {.kind = PropertyValue::Kind::number, .number = n}; }
PropertyValue truth(bool b) { return {.kind = PropertyValue::Kind::truth, .truth = b}; }
PropertyValue text(std::string s) {
  return {.kind = PropertyValue::Kind::text, .text = std::move(s)};
}

TEST(UiaMapping, PropertiesOfTheApplicationsNodes) {
  auto host = applicationWithSemantics();
  const auto tree = host->loop().semanticsTree();
  const std::string count = "You have pushed the button this many times:";
  struct Case {
    std::string node;
    int property;
    PropertyValue expected;
  };
  const Case cases[] = {
      {"Brindel Demo", ids::controlTypeProperty, number(ids::windowControl)},
      {"Brindel Demo Home Page", ids::controlTypeProperty, number(ids::textControl)},
      {"Brindel Demo Home Page", ids::headingLevelProperty, number(ids::headingLevel1)},
      {"Brindel Demo Home Page", ids::liveSettingProperty, number(ids::liveOff)},
      {count, ids::headingLevelProperty, number(ids::headingLevelNone)},
      {"0", ids::controlTypeProperty, number(ids::textControl)},
      {"0", ids::liveSettingProperty, number(ids::livePolite)},
      {"0", ids::isKeyboardFocusableProperty, truth(false)},
      {"0", ids::automationIdProperty, text("window1/text2")},
      {"Increment", ids::controlTypeProperty, number(ids::buttonControl)},
      {"Increment", ids::nameProperty, text("Increment")},
      {"Increment", ids::isKeyboardFocusableProperty, truth(true)},
      {"Increment", ids::hasKeyboardFocusProperty, truth(true)},
      {"Increment", ids::isEnabledProperty, truth(true)},
      {"Increment", ids::isContentElementProperty, truth(true)},
      {"Increment", ids::frameworkIdProperty, text("Brindel")},
      // The bounding rectangle is the provider's own method, not a property.
      {"Increment", 30001, PropertyValue{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(propertyOf(*tree, nodeNamed(*tree, c.node), c.property, WindowActivity::active),
              c.expected)
        << c.node << ", property " << c.property;
  }
  EXPECT_EQ(propertyOf(*tree, nodeNamed(*tree, "Increment"), ids::hasKeyboardFocusProperty,
                       WindowActivity::inactive),
            truth(false))
      << "the button has focus only while the window is active";
  EXPECT_TRUE(invokes(nodeNamed(*tree, "Increment")));
  EXPECT_FALSE(invokes(nodeNamed(*tree, "0")));
}

std::vector<std::string> automationIdsOf(const SemanticsTree& tree) {
  std::vector<std::string> found;
  for (const auto& node : tree.nodes()) found.push_back(automationIdOf(tree, node->id));
  return found;
}

const std::vector<std::string> theApplicationsAutomationIds = {
    "window1", "window1/heading1", "window1/text1", "window1/text2", "window1/button1"};

// The same in every run and after every change that keeps the screen's shape: pressed, focused,
// resized, at another scale.
TEST(UiaMapping, TheApplicationsAutomationIdsStay) {
  auto host = applicationWithSemantics();
  EXPECT_EQ(automationIdsOf(*host->loop().semanticsTree()), theApplicationsAutomationIds);
  for (int press = 0; press < 3; ++press) host->tap(buttonCentre(*host));
  host->pressKey(KeyEvent::Key::tab);
  host->resize({640, 480}, 2);
  EXPECT_EQ(nodeNamed(*host->loop().semanticsTree(), "Increment").focused, true);
  EXPECT_EQ(automationIdsOf(*host->loop().semanticsTree()), theApplicationsAutomationIds);
  auto another = applicationWithSemantics(1.5);
  EXPECT_EQ(automationIdsOf(*another->loop().semanticsTree()), theApplicationsAutomationIds);
}

// The application's tree with its nodes' ids as given, in reading order: the window, the title,
// the label, the count and the button.
std::shared_ptr<const SemanticsTree> applicationShapedTree(const std::array<SemanticsId, 5>& id) {
  const SemanticsRole roles[] = {SemanticsRole::window, SemanticsRole::heading, SemanticsRole::text,
                                 SemanticsRole::text, SemanticsRole::button};
  std::vector<std::shared_ptr<const SemanticsNode>> nodes;
  for (std::size_t i = 0; i < id.size(); ++i) {
    SemanticsNode node;
    node.id = id[i];
    node.role = roles[i];
    if (i == 0)
      node.children = {id.begin() + 1, id.end()};
    else
      node.parent = id[0];
    nodes.push_back(std::make_shared<const SemanticsNode>(std::move(node)));
  }
  return std::make_shared<const SemanticsTree>(std::move(nodes));
}

// Node ids count boxes in the order they first made a node, which another start-up order or a
// rebuild that replaces a box changes; automation ids must not follow them.
TEST(UiaMapping, AutomationIdsFollowTheShapeNotTheOrderOfCreation) {
  const std::array<SemanticsId, 5> madeInOrder{1, 2, 3, 4, 5};
  const std::array<SemanticsId, 5> madeBackwards{5, 4, 3, 2, 1};
  const std::array<SemanticsId, 5> countRebuilt{1, 2, 3, 9, 5};
  for (const auto& ids : {madeInOrder, madeBackwards, countRebuilt}) {
    EXPECT_EQ(automationIdsOf(*applicationShapedTree(ids)), theApplicationsAutomationIds)
        << "node ids " << ids[0] << " " << ids[1] << " " << ids[2] << " " << ids[3] << " "
        << ids[4];
  }
  EXPECT_EQ(automationIdOf(*applicationShapedTree(madeInOrder), 6), "");
}

TEST(UiaMapping, RuntimeIdsAreDistinctAndAppendedToTheWindows) {
  auto host = applicationWithSemantics();
  std::set<std::array<int, 3>> seen;
  for (const auto& node : host->loop().semanticsTree()->nodes()) {
    const auto id = runtimeIdOf(node->id);
    EXPECT_EQ(id[0], ids::appendRuntimeId);
    EXPECT_TRUE(seen.insert(id).second) << "two nodes share runtime id of " << node->id;
  }
  EXPECT_EQ(runtimeIdOf(0x0000000500000007), (std::array<int, 3>{3, 5, 7}));
}

// Walking first child and next sibling from the window visits the tree in reading order, and
// last child and previous sibling the same nodes backwards at each level, with every parent
// found again from its children.
std::vector<SemanticsId> walk(const SemanticsTree& tree, SemanticsId id, Direction first,
                              Direction next) {
  std::vector<SemanticsId> order{id};
  for (SemanticsId child = navigate(tree, id, first); child != 0;
       child = navigate(tree, child, next)) {
    EXPECT_EQ(navigate(tree, child, Direction::parent), id);
    const auto below = walk(tree, child, first, next);
    order.insert(order.end(), below.begin(), below.end());
  }
  return order;
}

TEST(UiaMapping, NavigationFollowsReadingOrder) {
  auto host = applicationWithSemantics();
  const auto tree = host->loop().semanticsTree();
  std::vector<SemanticsId> reading;
  for (const auto& node : tree->nodes()) reading.push_back(node->id);
  ASSERT_EQ(tree->roots().size(), 1u);
  const SemanticsId window = tree->roots().front();
  EXPECT_EQ(walk(*tree, window, Direction::firstChild, Direction::nextSibling), reading);
  auto backwards = walk(*tree, window, Direction::lastChild, Direction::previousSibling);
  EXPECT_EQ(std::set(backwards.begin(), backwards.end()), std::set(reading.begin(), reading.end()));
  EXPECT_NE(backwards, reading);
  EXPECT_EQ(navigate(*tree, window, Direction::parent), 0u);
  EXPECT_EQ(navigate(*tree, window, Direction::nextSibling), 0u);
}

TEST(UiaMapping, BoundsAreScreenPixels) {
  for (double ratio : {1.0, 2.0}) {
    auto host = applicationWithSemantics(ratio);
    const auto tree = host->loop().semanticsTree();
    const WindowPlacement placement{100, 50, ratio};
    const SemanticsNode& button = nodeNamed(*tree, "Increment");
    const ScreenRect bounds = screenBoundsOf(button, placement);
    EXPECT_DOUBLE_EQ(bounds.left, 100 + button.bounds.left * ratio) << ratio;
    EXPECT_DOUBLE_EQ(bounds.top, 50 + button.bounds.top * ratio) << ratio;
    EXPECT_DOUBLE_EQ(bounds.width, button.bounds.width * ratio) << ratio;
    EXPECT_DOUBLE_EQ(bounds.height, button.bounds.height * ratio) << ratio;
    const Offset centre = buttonCentre(*host);
    EXPECT_EQ(nodeAtScreenPoint(*tree, placement, 100 + centre.x * ratio, 50 + centre.y * ratio),
              button.id);
    EXPECT_EQ(nodeAtScreenPoint(*tree, placement, 100 + 10 * ratio, 50 + 300 * ratio),
              tree->roots().front());
    EXPECT_EQ(nodeAtScreenPoint(*tree, placement, 99, 49), 0u);
  }
}

std::vector<Event> eventsOfUpdates(const std::vector<SemanticsUpdate>& updates) {
  std::vector<Event> events;
  for (const SemanticsUpdate& update : updates) {
    const auto some = eventsOf(update);
    events.insert(events.end(), some.begin(), some.end());
  }
  return events;
}

// The button has focus from the start, which the first tree tells; Tab, with nowhere else to
// go, tells nothing more.
TEST(UiaMapping, EventsForTheCountAndForFocus) {
  auto host = startApplication();
  host->enableSemantics();
  host->pump();
  const auto tree = host->loop().semanticsTree();
  const SemanticsId count = nodeNamed(*tree, "0").id;
  const SemanticsId button = nodeNamed(*tree, "Increment").id;
  const std::vector<Event> first = eventsOfUpdates(host->takeSemanticsUpdates());
  EXPECT_EQ(std::count(first.begin(), first.end(), Event{Event::Kind::focused, button}), 1);

  host->tap(buttonCentre(*host));
  EXPECT_EQ(eventsOfUpdates(host->takeSemanticsUpdates()),
            (std::vector<Event>{{Event::Kind::liveNameChanged, count},
                                {Event::Kind::liveRegionChanged, count}}));

  host->pressKey(KeyEvent::Key::tab);
  EXPECT_EQ(eventsOfUpdates(host->takeSemanticsUpdates()), std::vector<Event>{});
}

// A client that asked before the first tree was collected saw an empty window: the first tree
// tells it to read the window's children again.
TEST(UiaMapping, TheFirstTreeInvalidatesTheWindowsChildren) {
  auto host = startApplication();
  host->enableSemantics();
  host->pump();
  const auto updates = host->takeSemanticsUpdates();
  ASSERT_FALSE(updates.empty());
  const SemanticsId window = host->loop().semanticsTree()->roots().front();
  const auto events = eventsOf(updates.front());
  EXPECT_EQ(
      std::count(events.begin(), events.end(), Event{Event::Kind::childrenInvalidated, window}), 1);
}

// A burst of presses is read as its first count and its last: the name changes with every
// press, the live-region event, which has a reader read the count, only for the toolkit's paced
// announcements.
TEST(UiaMapping, ABurstOfPressesRaisesTwoLiveRegionEvents) {
  auto host = applicationWithSemantics();
  const SemanticsId count = nodeNamed(*host->loop().semanticsTree(), "0").id;
  for (int press = 0; press < 10; ++press) {
    host->tap(buttonCentre(*host));
    host->advance(std::chrono::milliseconds(50));
  }
  host->advance(std::chrono::seconds(1));
  std::vector<Event> live;
  int renamed = 0;
  for (const SemanticsUpdate& update : host->takeSemanticsUpdates()) {
    for (const Event& event : eventsOf(update)) {
      if (event.kind == Event::Kind::liveRegionChanged) live.push_back(event);
      if (event.kind == Event::Kind::liveNameChanged) ++renamed;
    }
  }
  EXPECT_EQ(renamed, 10);
  EXPECT_EQ(live, (std::vector<Event>{{Event::Kind::liveRegionChanged, count},
                                      {Event::Kind::liveRegionChanged, count}}));
}

// Only a live node's new name is told, only the node that took focus is told so, and what is
// announced is what the update says to announce.
TEST(UiaMapping, EventsOnlyForLiveNamesAndGainedFocus) {
  struct Case {
    LiveRegion live;
    bool focused;
    SemanticsProperty changed;
    std::vector<Event> expected;
    std::vector<SemanticsAnnouncement> announcements{};
  };
  const Case cases[] = {
      {LiveRegion::polite, false, SemanticsProperty::name, {{Event::Kind::liveNameChanged, 7}}},
      {LiveRegion::polite,
       false,
       SemanticsProperty::value,
       {{Event::Kind::liveNameChanged, 7}, {Event::Kind::liveRegionChanged, 7}},
       {{7, "7"}}},
      {LiveRegion::off, false, SemanticsProperty::name, {}},
      {LiveRegion::polite, false, SemanticsProperty::bounds, {}},
      {LiveRegion::polite,
       false,
       SemanticsProperty::bounds,
       {{Event::Kind::liveRegionChanged, 7}},
       {{7, "7"}}},
      {LiveRegion::off, true, SemanticsProperty::focused, {{Event::Kind::focused, 7}}},
      {LiveRegion::off, false, SemanticsProperty::focused, {}},
      {LiveRegion::off,
       false,
       SemanticsProperty::children,
       {{Event::Kind::childrenInvalidated, 7}}},
  };
  for (const Case& c : cases) {
    SemanticsNode node;
    node.id = 7;
    node.liveRegion = c.live;
    node.focused = c.focused;
    SemanticsUpdate update;
    update.tree = std::make_shared<const SemanticsTree>(
        std::vector{std::make_shared<const SemanticsNode>(node)});
    update.changed = {{7, {c.changed}}};
    update.announcements = c.announcements;
    EXPECT_EQ(eventsOf(update), c.expected) << int(c.changed);
  }
}

}  // namespace
}  // namespace brindel::uia
