#include <brindel/box.hpp>
#include <brindel/semantics.hpp>
#include <limits>
#include <utility>

namespace brindel {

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
    index_.emplace(node.id, i);
    if (node.parent == 0) roots_.push_back(node.id);
    if (node.focused) focused_ = node.id;
  }
}

const SemanticsNode* SemanticsTree::find(SemanticsId id) const {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : nodes_[found->second].get();
}

std::shared_ptr<const SemanticsNode> SemanticsTree::share(SemanticsId id) const {
  const auto found = index_.find(id);
  return found == index_.end() ? nullptr : nodes_[found->second];
}

void SemanticsActionQueue::post(SemanticsActionRequest request) {
  const std::lock_guard lock(mutex_);
  pending_.push_back(request);
}

std::vector<SemanticsActionRequest> SemanticsActionQueue::takeAll() {
  const std::lock_guard lock(mutex_);
  return std::exchange(pending_, {});
}

namespace {

constexpr std::size_t noNode = std::numeric_limits<std::size_t>::max();

// A node as the pass makes it, with what it still needs from below.
struct NodeInMaking {
  SemanticsNode node;
  // A merging node that names itself nothing is named by its descendants' names.
  bool namedByDescendants = false;
};

bool merges(const SemanticsAnnotation& annotation) {
  return annotation.descendants == SemanticsDescendants::merged;
}

// Keyboard focus at or below `box` that belongs to the node `box` is part of.
Box* firstFocusableWithin(Box& box, bool merged) {
  if (box.focusable()) return &box;
  for (Box* child : box.childrenInReadingOrder()) {
    // A node of its own below a node that does not merge takes its focus with it.
    if (child->hidesSemantics() || (!merged && child->semantics())) continue;
    if (Box* found = firstFocusableWithin(*child, merged)) return found;
  }
  return nullptr;
}

}  // namespace

struct SemanticsTracker::Pass {
  SemanticsTracker& tracker;
  const Box* focused;
  std::vector<NodeInMaking> nodes{};

  // `owner`: the node that `box` belongs to (noNode above every node); `merging`: whether that
  // node merges what is below it.
  void visit(Box& box, Offset origin, std::size_t owner, bool merging) {
    origin = origin + box.offset();
    if (box.hidesSemantics()) return;
    if (std::optional<SemanticsAnnotation> annotation = box.semantics()) {
      if (merging) {
        mergeName(nodes[owner], annotation->name);
      } else {
        merging = merges(*annotation);
        owner = add(box, std::move(*annotation), origin, owner);
      }
    }
    if (owner != noNode) noteFocus(box, nodes[owner].node);
    for (Box* child : box.childrenInReadingOrder()) visit(*child, origin, owner, merging);
  }

  std::size_t add(Box& box, SemanticsAnnotation annotation, Offset origin, std::size_t parent) {
    const bool namedByDescendants = merges(annotation) && annotation.name.empty();
    SemanticsNode node{
        .id = tracker.idFor(box),
        .role = annotation.role,
        .name = std::move(annotation.name),
        .value = std::move(annotation.value),
        .headingLevel = annotation.headingLevel,
        .liveRegion = annotation.liveRegion,
        .actions = annotation.actions,
        .enabled = annotation.enabled,
        .bounds = Rect::at(origin, box.size()),
        .parent = parent == noNode ? 0 : nodes[parent].node.id,
        .children = {},
    };
    if (parent != noNode) nodes[parent].node.children.push_back(node.id);
    nodes.push_back({std::move(node), namedByDescendants});
    return nodes.size() - 1;
  }

  static void mergeName(NodeInMaking& into, const std::string& name) {
    if (!into.namedByDescendants || name.empty()) return;
    if (!into.node.name.empty()) into.node.name += ' ';
    into.node.name += name;
  }

  void noteFocus(const Box& box, SemanticsNode& owner) const {
    if (box.focusable()) {
      owner.focusable = true;
      owner.actions.insert(SemanticsAction::focus);
    }
    if (&box == focused) owner.focused = true;
  }
};

SemanticsId SemanticsTracker::idFor(Box& box) {
  if (box.semanticsId_ == 0) box.semanticsId_ = ++lastId_;
  return box.semanticsId_;
}

std::optional<SemanticsUpdate> SemanticsTracker::collect(Box& root, const Box* focused) {
  Pass pass{*this, focused};
  pass.visit(root, {}, noNode, false);
  SemanticsUpdate update;
  std::vector<std::shared_ptr<const SemanticsNode>> nodes;
  nodes.reserve(pass.nodes.size());
  for (NodeInMaking& made : pass.nodes) {
    SemanticsNode& node = made.node;
    if (const SemanticsNode* before = tree_->find(node.id)) {
      const SemanticsProperties differences = node.differencesFrom(*before);
      // Unchanged: the next tree shares the node with this one.
      if (differences.empty()) {
        nodes.push_back(tree_->share(node.id));
        continue;
      }
      update.changed.push_back({node.id, differences});
    } else {
      update.added.push_back(node.id);
    }
    nodes.push_back(std::make_shared<const SemanticsNode>(std::move(node)));
  }
  auto next = std::make_shared<const SemanticsTree>(std::move(nodes));
  for (const auto& old : tree_->nodes()) {
    if (next->find(old->id) == nullptr) update.removed.push_back(old->id);
  }
  const bool same = update.added.empty() && update.removed.empty() && update.changed.empty() &&
                    next->roots() == tree_->roots();
  if (same) return std::nullopt;
  tree_ = std::move(next);
  update.tree = tree_;
  return update;
}

Box* SemanticsTracker::boxOf(Box& root, SemanticsId id) const {
  if (tree_->find(id) == nullptr) return nullptr;
  std::vector<Box*> pending{&root};
  while (!pending.empty()) {
    Box* box = pending.back();
    pending.pop_back();
    if (box->semanticsId_ == id) return box;
    pending.insert(pending.end(), box->children().begin(), box->children().end());
  }
  return nullptr;
}

Box* SemanticsTracker::focusTargetOf(Box& node) {
  const std::optional<SemanticsAnnotation> annotation = node.semantics();
  return firstFocusableWithin(node, annotation && merges(*annotation));
}

}  // namespace brindel
