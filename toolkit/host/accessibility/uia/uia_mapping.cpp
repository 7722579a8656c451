/*
 * Answers UI Automation's questions about semantics nodes as plain values: control types, property
 * values, stable automation ids, runtime ids, navigation, screen bounds, hit testing and the
 * events that a frame's update should raise. Each function reads the tree it is handed through
 * const references and keeps no state of its own. Navigation, automation ids and hit testing all
 * rest on the tree's find, children and sibling lookups, and they answer 0 or an empty string when
 * an id is not in the tree.
 */
#include "accessibility/uia/uia_mapping.hpp"

#include <algorithm>
#include <span>

namespace brindel::uia {

namespace {

// Each helper sets the kind and that kind's one field; the other fields keep their defaults, so
// two values of the same kind and content compare equal.
PropertyValue number(int n) { return {.kind = PropertyValue::Kind::number, .number = n}; }
PropertyValue truth(bool b) { return {.kind = PropertyValue::Kind::truth, .truth = b}; }
PropertyValue text(std::string s) {
  return {.kind = PropertyValue::Kind::text, .text = std::move(s)};
}

// UI Automation knows nine heading levels; a node that is no heading has none.
int headingLevelOf(const SemanticsNode& node) {
  // A level of 0 or below means the node is not a heading. Otherwise level 2 gives headingLevel1 +
  // 1, and any level above 9, such as 12, is held at the ninth.
  if (node.headingLevel <= 0) return ids::headingLevelNone;
  return ids::headingLevel1 + std::min(node.headingLevel, 9) - 1;
}

// The node's role and, counting from 1, its place among the siblings of that role.
std::string pathSegmentOf(const SemanticsTree& tree, const SemanticsNode& node) {
  // Counts the earlier siblings that share the node's role: for siblings text, button, text, the
  // last one gets place 2 and so the segment text2.
  int place = 1;
  for (SemanticsId id : tree.childrenOf(node.parent)) {
    if (id == node.id) break;
    const SemanticsNode* sibling = tree.find(id);
    if (sibling != nullptr && sibling->role == node.role) ++place;
  }
  return std::string(roleName(node.role)) + std::to_string(place);
}

SemanticsId siblingBeside(const SemanticsTree& tree, const SemanticsNode& node, int step) {
  const std::optional<std::size_t> at = tree.indexAmongSiblings(node.id);
  // A node that is not found among its parent's children has no neighbours.
  if (!at) return 0;
  const auto siblings = tree.childrenOf(node.parent);
  // Signed arithmetic: the first child's previous sibling is index -1, which falls outside the
  // range and gives 0, as does stepping past the last child.
  const auto index = static_cast<std::ptrdiff_t>(*at) + step;
  return index >= 0 && index < std::ssize(siblings) ? siblings[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

int controlTypeOf(SemanticsRole role) {
  switch (role) {
    // Headings are reported as text controls; the heading level property is what sets them apart.
    case SemanticsRole::window:
      return ids::windowControl;
    case SemanticsRole::heading:
    case SemanticsRole::text:
      return ids::textControl;
    case SemanticsRole::button:
      return ids::buttonControl;
  }
  // Reached for a value outside the listed roles, which is then treated as text.
  return ids::textControl;
}

PropertyValue propertyOf(const SemanticsTree& tree, const SemanticsNode& node, int propertyId,
                         WindowActivity window) {
  switch (propertyId) {
    case ids::controlTypeProperty:
      return number(controlTypeOf(node.role));
    case ids::nameProperty:
      return text(spokenText(node));
    case ids::automationIdProperty:
      return text(automationIdOf(tree, node.id));
    case ids::headingLevelProperty:
      return number(headingLevelOf(node));
    case ids::liveSettingProperty:
      return number(node.liveRegion == LiveRegion::polite ? ids::livePolite : ids::liveOff);
    case ids::hasKeyboardFocusProperty:
      return truth(hasFocus(node, window));
    case ids::isKeyboardFocusableProperty:
      return truth(node.focusable);
    case ids::isEnabledProperty:
      return truth(node.enabled);
    case ids::isControlElementProperty:
    case ids::isContentElementProperty:
      return truth(true);
    case ids::frameworkIdProperty:
      return text("Brindel");
    // Kind none tells the provider to let UI Automation supply its own default.
    default:
      return {};
  }
}

std::string automationIdOf(const SemanticsTree& tree, SemanticsId id) {
  std::string path;
  // Walks up from the node through its parents, prepending each segment, so the topmost node's
  // segment ends up first; an id missing from the tree gives an empty string.
  for (const SemanticsNode* node = tree.find(id); node != nullptr;
       node = node->parent != 0 ? tree.find(node->parent) : nullptr)
    path = pathSegmentOf(tree, *node) + (path.empty() ? "" : "/") + path;
  return path;
}

bool invokes(const SemanticsNode& node) { return node.actions.contains(SemanticsAction::activate); }

std::array<int, 3> runtimeIdOf(SemanticsId id) {
  // The upper and lower 32 bits of the id become the last two numbers, each reinterpreted as an
  // int: id 0x100000002 gives {appendRuntimeId, 1, 2}.
  return {ids::appendRuntimeId, static_cast<int>(static_cast<std::uint32_t>(id >> 32)),
          static_cast<int>(static_cast<std::uint32_t>(id))};
}

SemanticsId navigate(const SemanticsTree& tree, SemanticsId id, Direction direction) {
  const SemanticsNode* node = tree.find(id);
  // An id that is missing from the tree leads nowhere.
  if (node == nullptr) return 0;
  switch (direction) {
    case Direction::parent:
      return node->parent;
    case Direction::nextSibling:
      return siblingBeside(tree, *node, 1);
    case Direction::previousSibling:
      return siblingBeside(tree, *node, -1);
    case Direction::firstChild:
      return node->children.empty() ? 0 : node->children.front();
    case Direction::lastChild:
      return node->children.empty() ? 0 : node->children.back();
  }
  return 0;
}

ScreenRect screenBoundsOf(const SemanticsNode& node, const WindowPlacement& placement) {
  const PixelRect pixels = screenPixels(node, placement);
  // Turns the pixel edges into an origin and a size: left 100 and right 150 give a width of 50.
  return {double(pixels.left), double(pixels.top), double(pixels.right - pixels.left),
          double(pixels.bottom - pixels.top)};
}

SemanticsId nodeAtScreenPoint(const SemanticsTree& tree, const WindowPlacement& placement, double x,
                              double y) {
  // In reading order a node comes after every node that holds it, so the last that holds the
  // point is the deepest.
  SemanticsId deepest = 0;
  for (const auto& node : tree.nodes()) {
    const ScreenRect r = screenBoundsOf(*node, placement);
    // A half-open test: a point exactly on the right or bottom edge lies outside this node.
    if (x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height)
      deepest = node->id;
  }
  return deepest;
}

std::vector<Event> eventsOf(const SemanticsUpdate& update) {
  // Events go out in this order: structure first, then name and focus changes node by node, then
  // announcements, then focus on added nodes.
  std::vector<Event> events;
  // Without a tree there is nothing to look nodes up in, so there are no events.
  if (update.tree == nullptr) return events;
  // Any added or removed node, or any change to a node's children, counts as a restructure and
  // yields a single childrenInvalidated on the first root, however many changes there were.
  const bool restructured =
      !update.added.empty() || !update.removed.empty() ||
      std::any_of(update.changed.begin(), update.changed.end(), [](const SemanticsChange& c) {
        return c.properties.contains(SemanticsProperty::children);
      });
  if (restructured && !update.tree->roots().empty())
    events.push_back({Event::Kind::childrenInvalidated, update.tree->roots().front()});
  for (const SemanticsChange& change : update.changed) {
    const SemanticsNode* node = update.tree->find(change.id);
    // A change for a node that is no longer in the tree raises nothing.
    if (node == nullptr) continue;
    const bool reworded = change.properties.contains(SemanticsProperty::name) ||
                          change.properties.contains(SemanticsProperty::value);
    if (reworded && node->liveRegion == LiveRegion::polite)
      events.push_back({Event::Kind::liveNameChanged, node->id});
    // Only gaining focus raises an event; a node that lost focus raises none.
    if (change.properties.contains(SemanticsProperty::focused) && node->focused)
      events.push_back({Event::Kind::focused, node->id});
  }
  for (const SemanticsAnnouncement& said : update.announcements)
    events.push_back({Event::Kind::liveRegionChanged, said.node});
  // Walking changed alone would miss a focused node that is listed only as added.
  for (SemanticsId id : update.added) {
    const SemanticsNode* node = update.tree->find(id);
    if (node != nullptr && node->focused) events.push_back({Event::Kind::focused, id});
  }
  return events;
}

}  // namespace brindel::uia
