#pragma once

#include <brindel/geometry.hpp>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the screen means, for screen readers: the vocabulary shared by the toolkit, which collects
// it from the boxes after layout (SemanticsTracker in box.hpp), and the platform bridges, which
// read it. Trees are immutable once made, so a bridge may hand one to another thread. What is
// here is a library of its own (brindel_semantics), apart from the pass, so that a bridge built
// as a module carries the tree and no toolkit code.
namespace brindel {

// What a node is; each bridge maps these to its platform's roles.
enum class SemanticsRole : std::uint8_t { window, heading, text, button };

// Whether changes of a node's name or value are announced without the user going to it; polite
// waits until the screen reader has finished what it is saying.
enum class LiveRegion : std::uint8_t { off, polite };

enum class SemanticsAction : std::uint8_t { activate, focus };

// Whether a node's descendants are nodes of their own (separate) or belong to it (merged): merged
// descendants make no nodes, their texts name the node when it names itself nothing, and their
// focus is its focus.
enum class SemanticsDescendants : std::uint8_t { separate, merged };

// A set of an enumeration's values, as bits.
template <class E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> values) {
    for (E v : values) insert(v);
  }
  constexpr bool contains(E v) const { return (bits_ & bit(v)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr void insert(E v) { bits_ |= bit(v); }
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  static constexpr std::uint32_t bit(E v) { return std::uint32_t{1} << static_cast<unsigned>(v); }
  std::uint32_t bits_ = 0;
};

using SemanticsActions = EnumSet<SemanticsAction>;

// What a box declares about itself (Box::semantics). The pass adds what no box knows alone: the
// id, the bounds in the window, focus, the focus action and the place in the tree.
struct SemanticsAnnotation {
  SemanticsRole role = SemanticsRole::text;
  std::string name{};
  std::string value{};
  int headingLevel = 0;  // 1 for the most important heading; 0 for what is not a heading
  LiveRegion liveRegion = LiveRegion::off;
  bool enabled = true;
  SemanticsActions actions{};  // what the box itself does (activate)
  SemanticsDescendants descendants = SemanticsDescendants::separate;
  friend bool operator==(const SemanticsAnnotation&, const SemanticsAnnotation&) = default;
};

// Names a node for as long as its box lives; never 0, never used again within one frame loop.
using SemanticsId = std::uint64_t;

enum class SemanticsProperty : std::uint8_t {
  role,
  name,
  value,
  headingLevel,
  liveRegion,
  actions,
  enabled,
  focusable,
  focused,
  bounds,
  parent,
  children,
};

using SemanticsProperties = EnumSet<SemanticsProperty>;

struct SemanticsNode {
  SemanticsId id = 0;
  SemanticsRole role = SemanticsRole::text;
  std::string name;
  std::string value;
  int headingLevel = 0;
  LiveRegion liveRegion = LiveRegion::off;
  SemanticsActions actions;
  bool enabled = true;
  bool focusable = false;
  bool focused = false;
  Rect bounds;                        // logical px from the window's top left
  SemanticsId parent = 0;             // 0 for a top-level node
  std::vector<SemanticsId> children;  // in reading order

  // The bounds in the window's device pixels at `devicePixelRatio`: every pixel they touch.
  PixelRect deviceBounds(double devicePixelRatio) const {
    return devicePixels(bounds, devicePixelRatio);
  }
  SemanticsProperties differencesFrom(const SemanticsNode& other) const;
  friend bool operator==(const SemanticsNode&, const SemanticsNode&) = default;
};

// One frame's semantics. Nodes that did not change are shared with the tree before.
class SemanticsTree {
 public:
  SemanticsTree() = default;
  // `nodes` in reading order, each parent before its children.
  explicit SemanticsTree(std::vector<std::shared_ptr<const SemanticsNode>> nodes);

  // nullptr for an id that is not in this tree.
  const SemanticsNode* find(SemanticsId id) const;
  // Every node in reading order: depth first, each parent before its children.
  std::span<const std::shared_ptr<const SemanticsNode>> nodes() const { return nodes_; }
  // The top-level nodes; a Material application has one, its window.
  const std::vector<SemanticsId>& roots() const { return roots_; }
  // The node with keyboard focus, or 0 when focus is nowhere.
  SemanticsId focused() const { return focused_; }
  std::shared_ptr<const SemanticsNode> share(SemanticsId id) const;
  // The children of `parent` in reading order, and for 0 the top-level nodes: what a bridge's
  // parent object holds, the application standing for 0. Empty for an id not in this tree.
  std::span<const SemanticsId> childrenOf(SemanticsId parent) const;
  // Where a node stands among its parent's children, counting from 0, which is how platforms
  // address a child; nothing for an id not in this tree.
  std::optional<std::size_t> indexAmongSiblings(SemanticsId id) const;

 private:
  std::vector<std::shared_ptr<const SemanticsNode>> nodes_;
  std::unordered_map<SemanticsId, std::size_t> index_;
  std::vector<SemanticsId> roots_;
  SemanticsId focused_ = 0;
};

// Whether the program's window has the keyboard focus, as the platform tells each bridge.
enum class WindowActivity : std::uint8_t { inactive, active };

// Whether a screen reader is told that `node` has focus. The tree's focused node keeps the
// toolkit's focus while another window is active, as a native window's focused control does, but
// has it only while its window is active: a bridge tells of it losing focus when the window is
// deactivated and of it gaining focus again when the window is activated.
bool hasFocus(const SemanticsNode& node, WindowActivity window);

// What a node reads as: its name, then its value where it has one ("Volume 50%"), a space
// between them where it has both. Every bridge speaks a node so, whether its platform asks for
// the node's name or for its text.
std::string spokenText(const SemanticsNode& node);

// The role as a word ("button"), for names that must stay the same from run to run and for
// tests to read.
std::string_view roleName(SemanticsRole role);

// Where the window's client area is on the screen, in pixels, and how dense: what a bridge adds
// to the tree to tell a screen reader where a node is.
struct WindowPlacement {
  int left = 0;
  int top = 0;
  double devicePixelRatio = 1;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The screen's pixels that a node's bounds touch.
PixelRect screenPixels(const SemanticsNode& node, const WindowPlacement& placement);

struct SemanticsChange {
  SemanticsId id;
  SemanticsProperties properties;
  friend bool operator==(const SemanticsChange&, const SemanticsChange&) = default;
};

// What a screen reader is to say of a live region now: the node, and what it reads as in the
// frame's tree, which is what the screen shows.
struct SemanticsAnnouncement {
  SemanticsId node = 0;
  std::string text;
  friend bool operator==(const SemanticsAnnouncement&, const SemanticsAnnouncement&) = default;
};

// What one frame changed, for a bridge to turn into its platform's events. Changes of live
// regions are not announcements by themselves: the toolkit paces those (LiveRegionPacer), and a
// bridge announces exactly `announcements`, which a frame may carry with no change at all.
struct SemanticsUpdate {
  std::shared_ptr<const SemanticsTree> tree;
  std::vector<SemanticsId> added;  // in reading order
  std::vector<SemanticsId> removed;
  std::vector<SemanticsChange> changed;                // in reading order
  std::vector<SemanticsAnnouncement> announcements{};  // in reading order
};

// A screen reader's request, passed to FrameLoop::dispatch at the input step like other input.
struct SemanticsActionRequest {
  SemanticsId node = 0;
  SemanticsAction action = SemanticsAction::activate;
  friend bool operator==(const SemanticsActionRequest&, const SemanticsActionRequest&) = default;
};

// Where a bridge leaves requests from inside a platform callback or from another thread, since
// widget code runs only on the UI thread at the input step: the host takes them all there. A
// bridge posting from another thread wakes the host's wait afterwards.
class SemanticsActionQueue {
 public:
  void post(SemanticsActionRequest request);
  std::vector<SemanticsActionRequest> takeAll();

 private:
  std::mutex mutex_;
  std::vector<SemanticsActionRequest> pending_;
};

}  // namespace brindel
