/*
 * Turns semantics nodes and frame updates into the roles, states, extents, text ranges and signals
 * that the ATK objects report. Lookups read a node directly, or read the tree for parents and
 * siblings. `signalsOf` diffs the replaced tree against the update and calls `addChangeSignals`
 * for each changed node. `announcementsOf` looks at the registry's listeners to decide whether
 * each announcement also yields a notification, and `listensTo` is what compares event names.
 */
#include "accessibility/atspi/atk_mapping.hpp"

#include <algorithm>
#include <map>

namespace brindel::atk {

ObjectKind objectKindOf(SemanticsRole role) {
  switch (role) {
    case SemanticsRole::window:
      return ObjectKind::window;
    case SemanticsRole::heading:
    case SemanticsRole::text:
      return ObjectKind::text;
    case SemanticsRole::button:
      return ObjectKind::button;
  }
  // A role outside the cases is read as text, so it still gets an object that offers text.
  return ObjectKind::text;
}

AtkRole roleOf(SemanticsRole role) {
  switch (role) {
    case SemanticsRole::window:
      return ATK_ROLE_FRAME;
    case SemanticsRole::heading:
      return ATK_ROLE_HEADING;
    case SemanticsRole::text:
      return ATK_ROLE_LABEL;
    case SemanticsRole::button:
      return ATK_ROLE_PUSH_BUTTON;
  }
  return ATK_ROLE_UNKNOWN;
}

// Visible and showing are always set for a live node, since every node in the tree is reported as
// on screen.
std::vector<AtkStateType> statesOf(const SemanticsNode* node, WindowActivity window) {
  if (node == nullptr) return {ATK_STATE_DEFUNCT};
  std::vector<AtkStateType> states{ATK_STATE_VISIBLE, ATK_STATE_SHOWING};
  if (node->enabled) states.insert(states.end(), {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
  if (node->focusable) states.push_back(ATK_STATE_FOCUSABLE);
  if (hasFocus(*node, window)) states.push_back(ATK_STATE_FOCUSED);
  // Only a window is resizable and active, and it is active only while the host reports the window
  // active.
  if (node->role == SemanticsRole::window) {
    states.push_back(ATK_STATE_RESIZABLE);
    if (window == WindowActivity::active) states.push_back(ATK_STATE_ACTIVE);
  }
  return states;
}

std::vector<std::pair<std::string, std::string>> attributesOf(const SemanticsNode& node) {
  std::vector<std::pair<std::string, std::string>> attributes;
  if (node.headingLevel > 0) attributes.emplace_back("level", std::to_string(node.headingLevel));
  // Both keys carry the same politeness so that a reader can check either the object or the
  // container it speaks from.
  if (node.liveRegion == LiveRegion::polite) {
    attributes.emplace_back("live", "polite");
    attributes.emplace_back("container-live", "polite");
  }
  return attributes;
}

std::string nameOf(const SemanticsNode* node) { return node != nullptr ? node->name : ""; }

std::string applicationNameOf(const SemanticsTree* tree) {
  // An empty tree, or no tree at all, gives an empty name rather than reading a missing root.
  if (tree == nullptr || tree->roots().empty()) return "";
  return nameOf(tree->find(tree->roots().front()));
}

PixelRect extentsOf(const SemanticsTree& tree, const SemanticsNode& node,
                    const WindowPlacement& placement, AtkCoordType coordinates) {
  if (coordinates == ATK_XY_SCREEN) return screenPixels(node, placement);
  // Window coordinates are the node's device bounds at the window's ratio, so a rect of 10 logical
  // units at ratio 2 spans 20 pixels.
  const PixelRect inWindow = node.deviceBounds(placement.devicePixelRatio);
  const SemanticsNode* parent = node.parent != 0 ? tree.find(node.parent) : nullptr;
  // A node with no parent (parent id 0 or not found) falls back to window coordinates even when
  // parent-relative ones are asked for.
  if (coordinates != ATK_XY_PARENT || parent == nullptr) return inWindow;
  const PixelRect corner = parent->deviceBounds(placement.devicePixelRatio);
  // Subtracts the parent's top left. With the parent at left 100 and the node at left 130, the
  // result's left is 30.
  return {inWindow.left - corner.left, inWindow.top - corner.top, inWindow.right - corner.left,
          inWindow.bottom - corner.top};
}

std::optional<SemanticsActionRequest> actionRequest(const SemanticsNode* node, int index) {
  // ATK numbers a button's actions from 0, and only index 0 exists (`actionCount`).
  if (index != 0 || node == nullptr || !node->enabled) return std::nullopt;
  return SemanticsActionRequest{node->id, SemanticsAction::activate};
}

std::optional<SemanticsActionRequest> focusRequest(const SemanticsNode* node) {
  if (node == nullptr || !node->actions.contains(SemanticsAction::focus)) return std::nullopt;
  return SemanticsActionRequest{node->id, SemanticsAction::focus};
}

TextRange textBetween(int length, int start, int end) {
  // With length 5, start -2 and end 9, end becomes 5 and start 0, giving {0, 5}.
  if (end < 0 || end > length) end = length;
  start = std::max(start, 0);
  // An end before the start collapses to an empty range, so start 7 and end 3 give {7, 7}.
  return {start, std::max(start, end)};
}

TextRange textAround(int length, int offset, AtkTextGranularity granularity) {
  // Word, sentence and line all cover the whole text.
  if (granularity != ATK_TEXT_GRANULARITY_CHAR) return {0, length};
  const int start = std::clamp(offset, 0, length);
  // An offset at or past the end gives an empty range, so length 5 and offset 5 give {5, 5}, while
  // offset 2 gives {2, 3}.
  return {start, std::min(start + 1, length)};
}

AtkTextGranularity granularityOf(AtkTextBoundary boundary) {
  // Every boundary other than a character is read as a line, which `textAround` treats as the
  // whole text.
  return boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR : ATK_TEXT_GRANULARITY_LINE;
}

namespace {

// An event's name in one spelling: lower case, without dashes or a closing colon.
std::string plainEventName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-') continue;
    // Folds only ASCII capitals, which is enough for both D-Bus-style and ATK-style event names.
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (!out.empty() && out.back() == ':') out.pop_back();
  return out;
}

}  // namespace

bool listensTo(std::string_view registered, std::string_view event) {
  const std::string r = plainEventName(registered);
  const std::string e = plainEventName(event);
  // An empty registration hears everything. Otherwise it matches whole segments: "object:" hears
  // "object:state-changed:showing", but "object:state" does not, because the next character is 'c'
  // and not ':'.
  return r.empty() || e == r || (e.starts_with(r) && e[r.size()] == ':');
}

Announcements announcementsOf(std::span<const std::pair<std::string, std::string>> listeners) {
  struct Reader {
    bool showing = false;
    bool announcement = false;
  };
  std::map<std::string, Reader> readers;
  for (const auto& [name, event] : listeners) {
    // Entries are grouped by bus name, so one reader's separate registrations count together.
    Reader& reader = readers[name];
    reader.showing = reader.showing || listensTo(event, "object:state-changed:showing");
    reader.announcement = reader.announcement || listensTo(event, "object:announcement");
  }
  // A single reader that hears shown objects but not announcements is enough to add notifications.
  // With no listeners, announcements are treated as heard.
  const bool missed = std::any_of(readers.begin(), readers.end(), [](const auto& reader) {
    return reader.second.showing && !reader.second.announcement;
  });
  return missed ? Announcements::missed : Announcements::heard;
}

std::string notificationRecordOf(std::string_view program, std::string_view text) {
  std::string record(program);
  record += ": ";
  record += text;
  return record;
}

namespace {

int indexAmongSiblings(const SemanticsTree& tree, SemanticsId id) {
  // A node not found among siblings is given index 0.
  return static_cast<int>(tree.indexAmongSiblings(id).value_or(0));
}

void addChangeSignals(const SemanticsTree& before, const SemanticsNode& node,
                      SemanticsProperties properties, WindowActivity window,
                      std::vector<Signal>& signals) {
  using Kind = Signal::Kind;
  if (properties.contains(SemanticsProperty::name) ||
      properties.contains(SemanticsProperty::value)) {
    const std::string now = spokenText(node);
    // Only text objects have a text interface, so only they get the remove and insert pair, with
    // the old text taken from the tree before the update. A node that was not in that tree removes
    // an empty string.
    if (objectKindOf(node.role) == ObjectKind::text) {
      const SemanticsNode* old = before.find(node.id);
      signals.push_back({.kind = Kind::textRemoved,
                         .node = node.id,
                         .text = old != nullptr ? spokenText(*old) : std::string()});
      signals.push_back({.kind = Kind::textInserted, .node = node.id, .text = now});
    }
    signals.push_back({.kind = Kind::nameChanged, .node = node.id});
  }
  const auto state = [&](AtkStateType type, bool on) {
    signals.push_back({.kind = Kind::stateChanged, .node = node.id, .state = type, .on = on});
  };
  // Focus changes are withheld while the window is inactive; `windowActivitySignals` reports them
  // once it becomes active.
  if (properties.contains(SemanticsProperty::focused) && window == WindowActivity::active)
    state(ATK_STATE_FOCUSED, node.focused);
  if (properties.contains(SemanticsProperty::enabled)) {
    state(ATK_STATE_ENABLED, node.enabled);
    state(ATK_STATE_SENSITIVE, node.enabled);
  }
  if (properties.contains(SemanticsProperty::bounds))
    signals.push_back({.kind = Kind::boundsChanged, .node = node.id});
}

}  // namespace

std::vector<Signal> signalsOf(const SemanticsTree* before, const SemanticsUpdate& update,
                              Announcements announcements, WindowActivity window) {
  std::vector<Signal> signals;
  // With no earlier tree, nothing is signalled, because clients learn the first tree by asking.
  if (before == nullptr || update.tree == nullptr) return signals;
  const SemanticsTree& after = *update.tree;
  // A child's place is where it stood in the tree it left.
  for (SemanticsId id : update.removed) {
    const SemanticsNode* old = before->find(id);
    signals.push_back({.kind = Signal::Kind::removed,
                       .node = id,
                       .parent = old != nullptr ? old->parent : 0,
                       .index = indexAmongSiblings(*before, id)});
  }
  // Removals come before additions, so a node replaced in one frame is reported gone before its
  // successor appears.
  for (SemanticsId id : update.added) {
    const SemanticsNode* node = after.find(id);
    // An added id missing from the new tree is skipped rather than signalled with no parent.
    if (node == nullptr) continue;
    signals.push_back({.kind = Signal::Kind::added,
                       .node = id,
                       .parent = node->parent,
                       .index = indexAmongSiblings(after, id)});
  }
  for (const SemanticsChange& change : update.changed) {
    if (const SemanticsNode* node = after.find(change.id))
      addChangeSignals(*before, *node, change.properties, window, signals);
  }
  // Announcements come after all structural and property signals, so a reader has the new tree
  // before it speaks.
  for (const SemanticsAnnouncement& said : update.announcements) {
    signals.push_back({.kind = Signal::Kind::announced, .node = said.node, .text = said.text});
    if (announcements == Announcements::missed)
      signals.push_back(
          {.kind = Signal::Kind::notificationShown, .node = said.node, .text = said.text});
  }
  return signals;
}

std::vector<Signal> windowActivitySignals(const SemanticsTree& tree, WindowActivity window) {
  const bool active = window == WindowActivity::active;
  std::vector<Signal> signals;
  const auto focus = [&] {
    if (tree.focused() != 0)
      signals.push_back({.kind = Signal::Kind::stateChanged,
                         .node = tree.focused(),
                         .state = ATK_STATE_FOCUSED,
                         .on = active});
  };
  // On deactivation the focused node loses focus before the windows stop being active. On
  // activation the same signal comes after them. A tree with no focused node (id 0) gives only the
  // window signals.
  if (!active) focus();
  for (SemanticsId id : tree.roots()) {
    signals.push_back(
        {.kind = Signal::Kind::stateChanged, .node = id, .state = ATK_STATE_ACTIVE, .on = active});
    signals.push_back({.kind = Signal::Kind::activated, .node = id, .on = active});
  }
  if (active) focus();
  return signals;
}

}  // namespace brindel::atk
