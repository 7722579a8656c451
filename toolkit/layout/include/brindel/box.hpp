#pragma once

#include <brindel/canvas.hpp>
#include <brindel/geometry.hpp>
#include <brindel/input.hpp>
#include <brindel/semantics.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace brindel {

class DamageTracker;
class FocusRouter;
class PointerRouter;
class SemanticsTracker;

// A node of the layout tree. Elements own boxes and tell each box which boxes are its children.
//
// Four passes run over the tree:
//  1. layout: a parent hands each child constraints (down), the child returns its size (up),
//     and the parent places the child at an offset inside itself (down);
//  2. paint: a box paints itself, then its children in order, in its own coordinates;
//  3. hit testing, on input: children are asked front-most first, and the path of boxes under the
//     point comes back from the deepest box up to the root;
//  4. semantics, only while a screen reader's bridge has asked for them: after layout, boxes say
//     what they mean (down, in reading order) and the tracker makes the tree of nodes from that.
class Box {
 public:
  Box() = default;
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  virtual ~Box();

  Size layout(const Constraints& constraints);
  void paintTree(Canvas& canvas) const;
  bool hitTest(Offset local, std::vector<Box*>& path);

  Size size() const { return size_; }
  Offset offset() const { return offset_; }
  Rect bounds() const { return Rect::at({}, size_); }
  Rect globalBounds() const;
  Offset globalToLocal(Offset global) const;

  void setChildren(std::vector<Box*> children);

  // Sets a property that can change the box's size or its children's places; a changed value
  // makes the box lay out again, and so its ancestors, and repaint.
  template <class T, class V>
  void setLayoutProperty(T& property, V&& value) {
    if (property == value) return;
    property = std::forward<V>(value);
    markNeedsLayout();
  }
  // Sets a property that only changes how the box looks; a changed value makes it repaint.
  template <class T, class V>
  void setPaintProperty(T& property, V&& value) {
    if (property == value) return;
    property = std::forward<V>(value);
    needsPaint_ = true;
  }
  void markNeedsPaint() { needsPaint_ = true; }
  void markNeedsLayout();
  // Whether the next layout pass has work to do in this subtree.
  bool needsLayout() const { return needsLayout_; }
  // Where this box draws, in its own coordinates: its bounds, plus a shadow or less for some.
  virtual Rect paintBounds() const { return bounds(); }
  // Whether this box or one below it paints all of `area` (in this box's coordinates) with
  // opaque colour, so that nothing painted before it there can show.
  virtual bool paintsOpaquely(Rect area) const;
  // How deep in from its right and bottom edges this box's own painting (its children's aside)
  // depends on its size, where the rest of it does not; nullopt when all of it may. A box whose
  // size alone changed then repaints only those edges' old and new places, so that a window
  // being resized repaints what moved or appeared rather than everything.
  virtual std::optional<double> sizeDependentEdge() const { return std::nullopt; }
  // Whether the box paints anything of its own, beside its children; one that does not needs no
  // repaint for moving, as its children say where they were and are.
  virtual bool paintsItself() const { return true; }
  const std::vector<Box*>& children() const { return children_; }

  // Pointer input for boxes that ask for it; the router delivers events in global coordinates.
  virtual bool wantsPointer() const { return false; }
  virtual void handlePointer(const PointerEvent&) {}
  virtual void handleHover(bool /*inside*/) {}

  // The router this box has received pointer input from, if any.
  PointerRouter* router() const { return router_; }
  // The pointer's look while over this box, if it asks for one.
  virtual std::optional<Cursor> cursor() const { return std::nullopt; }

  // Keyboard focus, for boxes that ask for it; keys go to the focused box, then its ancestors.
  virtual bool focusable() const { return false; }
  // Focus arrived at or left this box or one of its descendants, or its indicator came.
  virtual void handleFocusWithin(FocusWithin) {}
  // Returns whether the key was used; if not, it goes on to the parent.
  virtual bool handleKey(const KeyEvent&) { return false; }
  // Whether keys that neither the focused box nor its ancestors used come here too, wherever the
  // focus is (Escape hides a tooltip shown by hovering).
  virtual bool hearsUnclaimedKeys() const { return false; }
  Box* parent() const { return parent_; }

  // What this box means to a screen reader; a box with an annotation makes a node.
  virtual std::optional<SemanticsAnnotation> semantics() const { return std::nullopt; }
  // Whether nothing at or below this box is in the semantics tree, since it only repeats what a
  // node already says.
  virtual bool hidesSemantics() const { return false; }
  // The children in the order a screen reader reads them: the paint order, unless a box knows
  // better.
  virtual std::vector<Box*> childrenInReadingOrder() const { return children_; }
  // A screen reader asked for an action that this box's annotation offers. Focus never comes
  // here: the focus router moves it.
  virtual void performSemanticsAction(SemanticsAction) {}

 protected:
  // Default: one child gets the same constraints and the box takes the child's size.
  virtual Size performLayout(const Constraints& constraints);
  // Default: paints the children only.
  virtual void paint(Canvas& canvas) const;
  // Whether the box itself, not only a child, counts as hit at `local` (inside its bounds).
  virtual bool hitsSelf(Offset /*local*/) const { return false; }
  virtual bool clipsChildren() const { return false; }
  // A box placed after other boxes elsewhere in the tree lays out again every frame, and so do
  // its ancestors; any other box keeps its size while its constraints and properties stay.
  virtual bool followsOtherBoxes() const { return false; }

  void paintChildren(Canvas& canvas) const;
  static void place(Box& child, Offset at) { child.offset_ = at; }
  Box* onlyChild() const { return children_.empty() ? nullptr : children_.front(); }

 private:
  friend class PointerRouter;
  friend class FocusRouter;
  friend class DamageTracker;
  friend class SemanticsTracker;
  bool needsPaint_ = true;
  bool needsLayout_ = true;
  std::optional<Constraints> laidOutWith_;
  std::optional<Rect> paintedAt_;  // window rectangle of the last paint, once painted
  Rect placedAt_;                  // window rectangle of the bounds at the last paint
  Rect subtreePaint_;              // where this box and all below it paint, in its coordinates
  DamageTracker* damage_ = nullptr;
  Box* parent_ = nullptr;
  std::vector<Box*> children_;
  Size size_;
  Offset offset_;
  PointerRouter* router_ = nullptr;  // set while the router remembers this box
  FocusRouter* focusRouter_ = nullptr;
  SemanticsId semanticsId_ = 0;  // given by the tracker when the box first makes a node
};

// A box that paints nothing of its own and only lays out its children, so its size never
// changes what it paints.
class ArrangingBox : public Box {
 public:
  bool paintsItself() const final { return false; }

 protected:
  void paint(Canvas& canvas) const final { paintChildren(canvas); }
};

// Delivers pointer events to the boxes under the pointer: a press of the primary button goes to
// the boxes hit and they keep receiving that pointer until its release (capture); the other
// buttons' presses and releases go to the boxes under the pointer and capture nothing; a mouse's
// or a pen's moves also send hover enter and exit.
// Boxes it has seen call forget() as they go, so it must outlive every box of its tree.
class PointerRouter {
 public:
  PointerRouter() = default;
  PointerRouter(const PointerRouter&) = delete;
  PointerRouter& operator=(const PointerRouter&) = delete;

  void dispatch(Box& root, const PointerEvent& event);
  // Recomputes hover after layout moved boxes under a still pointer.
  void refreshHover(Box& root);
  // Called by a box that is going away.
  void forget(const Box* box);
  // The captured `winner` takes the press for itself: the other captured boxes get a cancel.
  void claim(Box& winner);

 private:
  std::vector<Box*> listenersAt(Box& root, Offset position);
  void hover(std::vector<Box*> now);
  void deliver(const std::vector<Box*>& boxes, const PointerEvent& event);

 public:
  std::optional<Cursor> cursor() const;

 private:
  void track(Box* box);

  std::vector<Box*> captured_;
  std::vector<Box*> hovered_;
  std::vector<Box*> passing_;  // what another button's press or release is being handed to
  Offset lastPosition_;
  PointerEvent::Kind lastKind_ = PointerEvent::Kind::mouse;
  bool pointerInside_ = false;
};

// What must be painted again: the old and new places of boxes that changed, moved, came or went,
// and the edges of boxes that were only resized.
class DamageTracker {
 public:
  DamageTracker() = default;
  DamageTracker(const DamageTracker&) = delete;
  DamageTracker& operator=(const DamageTracker&) = delete;

  // Walks the laid-out tree, if there is one, and returns the damaged window rectangles (merged,
  // clipped to `window`), then forgets them.
  std::vector<Rect> collect(Box* root, Rect window);
  void add(Rect area);

 private:
  Rect visit(Box& box, Offset origin);
  void addChangeOfPlace(const Box& box, Rect placed, Rect painted);
  // The bands along the right and bottom edges of a box resized from `before` to `placed` in
  // place, `depth` deep inside it and out to the edges of `reach`.
  void addEdges(Rect before, Rect placed, Rect reach, double depth);
  std::vector<Rect> areas_;
};

// Keyboard focus: which box has it and whether its indicator shows, Tab and Shift+Tab to move it
// through the focusable boxes in tree order, and key delivery to the focused box and its
// ancestors, then to the boxes that hear unclaimed keys. Focus starts nowhere until the window's
// first focus (`focusFirst`). A key the toolkit names (not `other`, which covers the modifiers a
// window switch begins with) shows the indicator where focus is, before it is delivered.
class FocusRouter {
 public:
  // Whether the focused box shows that it has focus.
  enum class Indicator : std::uint8_t { hidden, shown };

  FocusRouter() = default;
  FocusRouter(const FocusRouter&) = delete;
  FocusRouter& operator=(const FocusRouter&) = delete;

  void dispatch(Box& root, const KeyEvent& event);
  void forget(const Box* box);
  Box* focused() const { return focused_; }
  // Gives focus to `next`, a focusable box of the tree, or takes it away (nullptr). The boxes
  // whose focus or indicator this changes hear of it.
  void focus(Box* next, Indicator indicator);
  // The window's first focus, as native windows give it when they open: the first focusable box
  // in tree order, if any, with its indicator hidden.
  void focusFirst(Box& root);

 private:
  void moveFocus(Box& root, bool backwards);

  Box* focused_ = nullptr;
  Indicator indicator_ = Indicator::hidden;
};

// The semantics pass: after layout, collects the boxes' annotations into a tree of nodes with
// their bounds in the window, focus and ids that last as long as their boxes, and says what
// changed since the pass before. A frame loop makes one only once a bridge enables semantics.
class SemanticsTracker {
 public:
  SemanticsTracker() = default;
  SemanticsTracker(const SemanticsTracker&) = delete;
  SemanticsTracker& operator=(const SemanticsTracker&) = delete;

  // Walks the laid-out tree; `focused` is the box with keyboard focus, if any. The first pass
  // adds every node; later ones return nothing when nothing changed.
  std::optional<SemanticsUpdate> collect(Box& root, const Box* focused);
  const std::shared_ptr<const SemanticsTree>& tree() const { return tree_; }

  // The box that makes node `id` of the last tree, found in `root`'s tree; nullptr when the
  // node is gone.
  Box* boxOf(Box& root, SemanticsId id) const;
  // Where a request to focus the node that `node` makes sends keyboard focus, if anywhere: the
  // first focusable box that belongs to the node.
  static Box* focusTargetOf(Box& node);

 private:
  struct Pass;
  SemanticsId idFor(Box& box);

  SemanticsId lastId_ = 0;
  std::shared_ptr<const SemanticsTree> tree_ = std::make_shared<const SemanticsTree>();
};

}  // namespace brindel
