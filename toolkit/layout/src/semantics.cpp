/*
 * Builds and queries immutable snapshots of the accessibility tree, plus a few helpers over single
 * nodes. A SemanticsTree keeps its nodes in the order given, each behind a shared pointer, with an
 * index from id to position, the parentless ids as roots and the focused id. Lookups, child lists
 * and sibling positions all go through that index. differencesFrom reports which fields of two
 * nodes differ. The action queue lets one thread post requests under a mutex while another drains
 * them all at once.
 */
#include <algorithm>
#include <brindel/semantics.hpp>
#include <utility>

namespace brindel {

// Every differing field is recorded, not just the first; id is not compared, so an empty set means
// the twelve listed fields all match.
SemanticsProperties SemanticsNode::differencesFrom(const SemanticsNode& other) const {
  SemanticsProperties differences;
  auto note = [&](bool differs, SemanticsProperty property) {
    if (differs) differences.insert(property);
  };
  note(role != other.role, SemanticsProperty::role);
  note(name != other.name, SemanticsProperty::name);
  note(value != other.value, SemanticsProperty::value);
  note(headingLevel != other.headingLevel, SemanticsProperty::headingLevel);
  note(liveRegion != other.liveRegion, SemanticsProperty::liveRegion);
  note(actions != other.actions, SemanticsProperty::actions);
  note(enabled != other.enabled, SemanticsProperty::enabled);
  note(focusable != other.focusable, SemanticsProperty::focusable);
  note(focused != other.focused, SemanticsProperty::focused);
  note(bounds != other.bounds, SemanticsProperty::bounds);
  note(parent != other.parent, SemanticsProperty::parent);
  note(children != other.children, SemanticsProperty::children);
  return differences;
}

SemanticsTree::SemanticsTree(std::vector<std::shared_ptr<const SemanticsNode>> nodes)
    : nodes_(std::move(nodes)) {
  index_.reserve(nodes_.size());
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const SemanticsNode& node = *nodes_[i];
    // emplace leaves an existing entry in place, so with a duplicated id find returns the first
    // node that has it.
    index_.emplace(node.id, i);
    // Parent 0 means no parent, so roots_ lists top-level ids in the order the nodes were given.
    if (node.parent == 0) roots_.push_back(node.id);
    // If several nodes claim focus, the last one in the vector is kept.
    if (node.focused) focused_ = node.id;
  }
}

const SemanticsNode* SemanticsTree::find(SemanticsId id) const {
  const auto found = index_.find(id);
  // The pointer is borrowed and stays valid only while this tree holds the node.
  return found == index_.end() ? nullptr : nodes_[found->second].get();
}

// Returns the owning pointer so that another tree can hold the same node without copying it.
std::shared_ptr<const SemanticsNode> SemanticsTree::share(SemanticsId id) const {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : nodes_[found->second];
}

std::span<const SemanticsId> SemanticsTree::childrenOf(SemanticsId parent) const {
  // Id 0 stands for the top level, so roots have the root list as their siblings.
  if (parent == 0) return roots_;
  const SemanticsNode* node = find(parent);
  // An unknown parent yields an empty span rather than an error.
  return node != nullptr ? std::span(node->children) : std::span<const SemanticsId>{};
}

std::optional<std::size_t> SemanticsTree::indexAmongSiblings(SemanticsId id) const {
  const SemanticsNode* node = find(id);
  if (node == nullptr) return std::nullopt;
  const std::span<const SemanticsId> siblings = childrenOf(node->parent);
  const auto at = std::find(siblings.begin(), siblings.end(), id);
  // Example: with roots [3, 7], asking for 7 gives 1; a node missing from its parent's child list
  // gives nullopt.
  if (at == siblings.end()) return std::nullopt;
  return static_cast<std::size_t>(at - siblings.begin());
}

void SemanticsActionQueue::post(SemanticsActionRequest request) {
  const std::lock_guard lock(mutex_);
  pending_.push_back(request);
}

std::vector<SemanticsActionRequest> SemanticsActionQueue::takeAll() {
  const std::lock_guard lock(mutex_);
  // The whole list is swapped out under the lock and left empty, so each request is taken once.
  return std::exchange(pending_, {});
}

bool hasFocus(const SemanticsNode& node, WindowActivity window) {
  return node.focused && window == WindowActivity::active;
}

std::string spokenText(const SemanticsNode& node) {
  // Example: name "Volume", value "40" gives "Volume 40"; when either is empty the other is
  // returned alone, with no stray space.
  if (node.value.empty()) return node.name;
  if (node.name.empty()) return node.value;
  return node.name + " " + node.value;
}

std::string_view roleName(SemanticsRole role) {
  switch (role) {
    case SemanticsRole::window:
      return "window";
    case SemanticsRole::heading:
      return "heading";
    case SemanticsRole::text:
      return "text";
    case SemanticsRole::button:
      return "button";
  }
  // Reached only for a role value outside the four cases.
  return "unknown";
}

PixelRect screenPixels(const SemanticsNode& node, const WindowPlacement& placement) {
  // Device bounds are relative to the window; adding the window's position moves them to the
  // screen, e.g. window left 100 and bounds left 20 give 120.
  const PixelRect window = node.deviceBounds(placement.devicePixelRatio);
  return {placement.left + window.left, placement.top + window.top, placement.left + window.right,
          placement.top + window.bottom};
}

}  // namespace brindel
