#include <brindel/box.hpp>
#include <brindel/semantics.hpp>
#include <limits>
#include <utility>

namespace brindel {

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

// The first focusable box at or below `box` that no other node below it claims (a merging node
// claims none of its own).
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
