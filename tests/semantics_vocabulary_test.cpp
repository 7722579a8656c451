// What every screen reader bridge reads off a semantics tree the same way: a node's spoken text,
// its role as a word, its place among its siblings and its pixels on the screen.
#include <gtest/gtest.h>

#include <brindel/semantics.hpp>
#include <optional>
#include <vector>

using namespace brindel;

namespace {

// Builds a node with only its name and value set, leaving every other field at SemanticsNode's
// defaults.
SemanticsNode nodeWith(std::string name, std::string value) {
  SemanticsNode node;
  node.name = std::move(name);
  node.value = std::move(value);
  return node;
}

// A space joins the two parts only when both are present: "Volume" and "50%" speak as "Volume
// 50%", while an empty name leaves just "50%".
TEST(SemanticsVocabulary, SpokenTextIsTheNameThenTheValue) {
  struct Case {
    const char* name;
    const char* value;
    const char* spoken;
  };
  const Case cases[] = {
      {"Increment", "", "Increment"},
      {"Volume", "50%", "Volume 50%"},
      {"", "50%", "50%"},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spokenText(nodeWith(c.name, c.value)), c.spoken) << c.name << "|" << c.value;
}

TEST(SemanticsVocabulary, EachRoleHasAWordOfItsOwn) {
  const std::pair<SemanticsRole, const char*> cases[] = {
      {SemanticsRole::window, "window"},
      {SemanticsRole::heading, "heading"},
      {SemanticsRole::text, "text"},
      {SemanticsRole::button, "button"},
  };
  for (const auto& [role, word] : cases) EXPECT_EQ(roleName(role), word);
}

// Two windows, the first with three children, the second with one: 1 (2 3 4), 5 (6).
SemanticsTree twoWindows() {
  // Each pair is a node's id and its parent's id. Parent 0 means the node has no parent, so nodes
  // 1 and 5 are the top-level windows.
  const std::vector<std::pair<SemanticsId, SemanticsId>> parentOf = {{1, 0}, {2, 1}, {3, 1},
                                                                     {4, 1}, {5, 0}, {6, 5}};
  std::vector<std::shared_ptr<const SemanticsNode>> nodes;
  for (const auto& [id, parent] : parentOf) {
    SemanticsNode node;
    node.id = id;
    node.parent = parent;
    // Children are gathered by scanning this same list, so their order is the order written here,
    // which the sibling-index cases rely on.
    for (const auto& [child, above] : parentOf)
      if (above == id) node.children.push_back(child);
    nodes.push_back(std::make_shared<const SemanticsNode>(std::move(node)));
  }
  return SemanticsTree(std::move(nodes));
}

TEST(SemanticsVocabulary, ChildrenOfANodeAndOfNoneThatIsTheTopLevel) {
  const SemanticsTree tree = twoWindows();
  // Asking for the children of 0 gives the top-level nodes. A leaf, or an id not in the tree such
  // as 7, gives an empty list rather than failing.
  const std::pair<SemanticsId, std::vector<SemanticsId>> cases[] = {
      {0, {1, 5}}, {1, {2, 3, 4}}, {5, {6}}, {3, {}}, {7, {}},
  };
  for (const auto& [parent, children] : cases) {
    const auto found = tree.childrenOf(parent);
    EXPECT_EQ(std::vector(found.begin(), found.end()), children) << "children of " << parent;
  }
}

TEST(SemanticsVocabulary, IndexAmongSiblingsCountsFromZeroWithinTheParent) {
  const SemanticsTree tree = twoWindows();
  // Top-level windows are counted against each other, so window 5 has index 1. An unknown id and
  // the top-level marker 0 have no index.
  const std::pair<SemanticsId, std::optional<std::size_t>> cases[] = {
      {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 1}, {6, 0}, {7, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& [id, index] : cases)
    EXPECT_EQ(tree.indexAmongSiblings(id), index) << "node " << id;
}

// Every screen pixel the bounds touch, partly covered ones too, offset by the client area's place.
TEST(SemanticsVocabulary, ScreenPixelsAreTheDevicePixelsMovedToTheWindowsPlace) {
  struct Case {
    Rect bounds;
    WindowPlacement placement;
    PixelRect pixels;
  };
  // Bounds are left, top, width and height; the placement is the client area's x, y and scale. In
  // the fourth case the left edge 10.25 × 1.5 = 15.375 floors to 15 and moves to 115, while the
  // right edge (10.25 + 30) × 1.5 = 60.375 rounds up to 61 and becomes 161. The last case shows
  // that placements may be negative.
  const Case cases[] = {
      {{10, 20, 30, 40}, {0, 0, 1}, {10, 20, 40, 60}},
      {{10, 20, 30, 40}, {100, 50, 1}, {110, 70, 140, 110}},
      {{10, 20, 30, 40}, {100, 50, 2}, {120, 90, 180, 170}},
      {{10.25, 20.5, 30, 40}, {100, 50, 1.5}, {115, 80, 161, 141}},
      {{0, 0, 10, 10}, {-8, -31, 1}, {-8, -31, 2, -21}},
  };
  for (const Case& c : cases) {
    SemanticsNode node;
    node.bounds = c.bounds;
    const PixelRect r = screenPixels(node, c.placement);
    EXPECT_EQ(r, c.pixels) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
  }
}

}  // namespace
