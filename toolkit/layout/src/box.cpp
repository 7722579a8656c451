#include <algorithm>
#include <brindel/box.hpp>
#include <cmath>

namespace brindel {

Box::~Box() {
  if (damage_ != nullptr && paintedAt_) damage_->add(*paintedAt_);
  if (router_ != nullptr) router_->forget(this);
  if (focusRouter_ != nullptr) focusRouter_->forget(this);
  for (Box* child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
  if (parent_ != nullptr) {
    std::erase(parent_->children_, this);
    parent_->markNeedsLayout();
  }
}

Size Box::layout(const Constraints& constraints) {
  if (!needsLayout_ && laidOutWith_ == constraints) return size_;
  laidOutWith_ = constraints;
  size_ = constraints.constrain(performLayout(constraints));
  needsLayout_ =
      followsOtherBoxes() || std::any_of(children_.begin(), children_.end(),
                                         [](const Box* child) { return child->needsLayout_; });
  return size_;
}

void Box::markNeedsLayout() {
  needsPaint_ = true;
  // Ancestors of a box in need of layout are in need too, so the walk can stop at the first.
  for (Box* b = this; b != nullptr && !b->needsLayout_; b = b->parent_) b->needsLayout_ = true;
}

Size Box::performLayout(const Constraints& constraints) {
  Box* child = onlyChild();
  if (child == nullptr) return constraints.smallest();
  place(*child, {});
  return child->layout(constraints);
}

void Box::paintTree(Canvas& canvas) const {
  // Nothing of this subtree reaches the area being repainted.
  if (!canvas.clipBounds().overlaps(subtreePaint_.shifted(offset_))) return;
  canvas.save();
  canvas.translate(offset_);
  if (clipsChildren()) canvas.clip(bounds());
  paint(canvas);
  canvas.restore();
}

void Box::paint(Canvas& canvas) const { paintChildren(canvas); }

bool Box::paintsOpaquely(Rect area) const {
  if (clipsChildren() && !bounds().contains(area)) return false;
  return std::any_of(children_.begin(), children_.end(), [&](const Box* child) {
    return child->paintsOpaquely(area.shifted({-child->offset_.x, -child->offset_.y}));
  });
}

void Box::paintChildren(Canvas& canvas) const {
  for (const Box* child : children_) child->paintTree(canvas);
}

bool Box::hitTest(Offset local, std::vector<Box*>& path) {
  const bool inside = bounds().contains(local);
  if (!inside && clipsChildren()) return false;
  bool hit = false;
  for (auto it = children_.rbegin(); it != children_.rend() && !hit; ++it) {
    hit = (*it)->hitTest(local - (*it)->offset_, path);
  }
  hit = hit || (inside && hitsSelf(local));
  if (hit) path.push_back(this);
  return hit;
}

Rect Box::globalBounds() const {
  Offset origin;
  for (const Box* b = this; b != nullptr; b = b->parent_) origin = origin + b->offset_;
  return Rect::at(origin, size_);
}

Offset Box::globalToLocal(Offset global) const { return global - globalBounds().origin(); }

void Box::setChildren(std::vector<Box*> children) {
  if (children == children_) return;
  markNeedsLayout();
  for (Box* old : children_) {
    if (old->parent_ == this) old->parent_ = nullptr;
  }
  children_ = std::move(children);
  for (Box* child : children_) child->parent_ = this;
}

void PointerRouter::forget(const Box* box) {
  std::erase(captured_, box);
  std::erase(hovered_, box);
  std::erase(passing_, box);
}

void PointerRouter::track(Box* box) { box->router_ = this; }

std::vector<Box*> PointerRouter::listenersAt(Box& root, Offset position) {
  std::vector<Box*> path;
  // Deep enough for most trees, so that a hit test allocates once.
  path.reserve(32);
  root.hitTest(position - root.offset(), path);
  std::erase_if(path, [](const Box* b) { return !b->wantsPointer(); });
  return path;
}

void PointerRouter::hover(std::vector<Box*> now) {
  // Copies, because a handler may change what is hovered (and so these lists) as it runs.
  const std::vector<Box*> before = hovered_;
  hovered_ = now;
  for (Box* b : hovered_) track(b);
  for (Box* b : before) {
    if (std::find(now.begin(), now.end(), b) == now.end() &&
        std::find(hovered_.begin(), hovered_.end(), b) == hovered_.end()) {
      b->handleHover(false);
    }
  }
  for (Box* b : now) {
    const bool stillThere = std::find(hovered_.begin(), hovered_.end(), b) != hovered_.end();
    if (stillThere && std::find(before.begin(), before.end(), b) == before.end()) {
      b->handleHover(true);
    }
  }
}

namespace {

// A mouse and a pen rest over boxes between presses; a finger is there only while it presses.
bool hovers(PointerEvent::Kind kind) { return kind != PointerEvent::Kind::touch; }

// Only the primary button's press captures the pointer. Another button's press or release
// passes to the boxes under the pointer and changes no capture, so that a right click in the
// middle of a press leaves that press to its own release.
bool passesThrough(const PointerEvent& event) {
  const bool pressOrRelease =
      event.phase == PointerEvent::Phase::down || event.phase == PointerEvent::Phase::up;
  return pressOrRelease && event.button != PointerEvent::Button::primary;
}

}  // namespace

void PointerRouter::dispatch(Box& root, const PointerEvent& event) {
  lastPosition_ = event.position;
  lastKind_ = event.kind;
  pointerInside_ = hovers(event.kind) && event.phase != PointerEvent::Phase::leave;
  if (passesThrough(event)) {
    passing_ = listenersAt(root, event.position);
    for (Box* b : passing_) track(b);
    deliver(passing_, event);
    passing_.clear();
    return;
  }
  switch (event.phase) {
    case PointerEvent::Phase::down:
      captured_ = listenersAt(root, event.position);
      for (Box* b : captured_) track(b);
      break;
    case PointerEvent::Phase::move:
      if (hovers(event.kind)) hover(listenersAt(root, event.position));
      break;
    case PointerEvent::Phase::leave:
      hover({});
      break;
    case PointerEvent::Phase::up:
    case PointerEvent::Phase::cancel:
      break;
  }
  if (event.phase == PointerEvent::Phase::leave) return;
  deliver(captured_, event);
  if (event.phase == PointerEvent::Phase::up) captured_.clear();
}

void PointerRouter::deliver(const std::vector<Box*>& boxes, const PointerEvent& event) {
  // A handler can remove boxes, which then drop out of `boxes` through forget().
  const std::vector<Box*> targets = boxes;
  for (Box* b : targets) {
    if (std::find(boxes.begin(), boxes.end(), b) != boxes.end()) b->handlePointer(event);
  }
}

void PointerRouter::claim(Box& winner) {
  std::vector<Box*> losers = captured_;
  std::erase(losers, &winner);
  captured_ = {&winner};
  for (Box* b : losers) b->handlePointer({PointerEvent::Phase::cancel, lastPosition_, lastKind_});
}

std::optional<Cursor> PointerRouter::cursor() const {
  for (const Box* b : hovered_) {
    if (auto c = b->cursor()) return c;
  }
  return std::nullopt;
}

void PointerRouter::refreshHover(Box& root) {
  if (pointerInside_ && captured_.empty()) hover(listenersAt(root, lastPosition_));
}

namespace {

void collectFocusable(Box& box, std::vector<Box*>& found) {
  if (box.focusable()) found.push_back(&box);
  for (Box* child : box.children()) collectFocusable(*child, found);
}

void collectListeners(Box& box, std::vector<Box*>& found) {
  if (box.hearsUnclaimedKeys()) found.push_back(&box);
  for (Box* child : box.children()) collectListeners(*child, found);
}

std::vector<Box*> chainOf(Box* box) {
  std::vector<Box*> chain;
  for (; box != nullptr; box = box->parent()) chain.push_back(box);
  return chain;
}

}  // namespace

void FocusRouter::dispatch(Box& root, const KeyEvent& event) {
  const bool pressed = event.phase == KeyEvent::Phase::down;
  if (event.key == KeyEvent::Key::tab) {
    if (pressed) moveFocus(root, event.shift);
    return;
  }
  if (pressed && event.key != KeyEvent::Key::other) focus(focused_, Indicator::shown);
  // The focused box first, then each ancestor, until one uses the key. A handler may change the
  // tree, so the chain is taken before any of them runs, and the walk stops if focus went away.
  const std::vector<Box*> chain = chainOf(focused_);
  for (Box* b : chain) {
    if (b->handleKey(event) || focused_ == nullptr) return;
  }
  // Every listener hears it (each of two tooltips shown hides). Handlers change the tree by
  // marking it for the next build, so the boxes found here stay until they have all heard it.
  std::vector<Box*> listeners;
  collectListeners(root, listeners);
  for (Box* b : listeners) {
    if (std::find(chain.begin(), chain.end(), b) == chain.end()) b->handleKey(event);
  }
}

void FocusRouter::moveFocus(Box& root, bool backwards) {
  std::vector<Box*> order;
  collectFocusable(root, order);
  if (order.empty()) return focus(nullptr, Indicator::shown);
  const auto count = static_cast<std::ptrdiff_t>(order.size());
  const auto at = std::find(order.begin(), order.end(), focused_);
  std::ptrdiff_t index = 0;
  if (at == order.end()) {
    index = backwards ? count - 1 : 0;
  } else {
    index = ((at - order.begin()) + (backwards ? count - 1 : 1)) % count;
  }
  focus(order[static_cast<std::size_t>(index)], Indicator::shown);
}

void FocusRouter::focusFirst(Box& root) {
  std::vector<Box*> order;
  collectFocusable(root, order);
  if (!order.empty()) focus(order.front(), Indicator::hidden);
}

void FocusRouter::focus(Box* next, Indicator indicator) {
  if (next == focused_ && indicator == indicator_) return;
  const std::vector<Box*> before = chainOf(focused_);
  const std::vector<Box*> after = chainOf(next);
  const bool indicatorChanged = indicator != indicator_;
  focused_ = next;
  indicator_ = indicator;
  if (next != nullptr) next->focusRouter_ = this;
  auto contains = [](const std::vector<Box*>& v, Box* b) {
    return std::find(v.begin(), v.end(), b) != v.end();
  };
  for (Box* b : before) {
    if (!contains(after, b)) b->handleFocusWithin(FocusWithin::outside);
  }
  const FocusWithin within =
      indicator == Indicator::shown ? FocusWithin::withIndicator : FocusWithin::withoutIndicator;
  for (auto it = after.rbegin(); it != after.rend(); ++it) {
    if (indicatorChanged || !contains(before, *it)) (*it)->handleFocusWithin(within);
  }
}

void FocusRouter::forget(const Box* box) {
  if (focused_ == box) focused_ = nullptr;
}

void DamageTracker::add(Rect area) {
  if (!area.isEmpty()) areas_.push_back(area);
}

Rect DamageTracker::visit(Box& box, Offset origin) {
  origin = origin + box.offset();
  box.damage_ = this;
  const Rect local = box.paintBounds();
  const Rect now = local.shifted(origin);
  const Rect placed = box.bounds().shifted(origin);
  if (box.needsPaint_ || !box.paintedAt_) {
    if (box.paintedAt_) add(*box.paintedAt_);
    add(now);
  } else if (*box.paintedAt_ != now || box.placedAt_ != placed) {
    addChangeOfPlace(box, placed, now);
  }
  box.needsPaint_ = false;
  box.paintedAt_ = now;
  box.placedAt_ = placed;
  Rect subtree = local;
  for (Box* child : box.children()) {
    subtree = subtree.unite(visit(*child, origin).shifted(child->offset()));
  }
  box.subtreePaint_ = box.clipsChildren() ? local : subtree;
  return box.subtreePaint_;
}

// A box whose top left stayed while its size changed repaints the bands along its right and
// bottom edges, from as deep in as its painting depends on its size out to the farther of its
// old and new paint bounds; a box that moved, or whose painting depends on its size throughout,
// repaints its old and new places whole. A box that paints nothing of its own repaints only
// where its clip, grown or shrunk, shows or hides children that stayed.
void DamageTracker::addChangeOfPlace(const Box& box, Rect placed, Rect painted) {
  const Rect before = box.placedAt_;
  const bool stayed = placed.origin() == before.origin();
  if (!box.paintsItself()) {
    if (!box.clipsChildren()) return;
    if (stayed) return addEdges(before, placed, before.unite(placed), 0);
  } else if (const std::optional<double> depth = box.sizeDependentEdge(); depth && stayed) {
    return addEdges(before, placed, box.paintedAt_->unite(painted), *depth);
  }
  add(*box.paintedAt_);
  add(painted);
}

void DamageTracker::addEdges(Rect before, Rect placed, Rect reach, double depth) {
  if (placed.width != before.width) {
    const double from = placed.left + std::min(placed.width, before.width) - depth;
    add({from, reach.top, reach.right() - from, reach.height});
  }
  if (placed.height != before.height) {
    const double from = placed.top + std::min(placed.height, before.height) - depth;
    add({reach.left, from, reach.width, reach.bottom() - from});
  }
}

std::vector<Rect> DamageTracker::collect(Box* root, Rect window) {
  if (root != nullptr) visit(*root, {});
  std::vector<Rect> merged;
  for (const Rect& area : areas_) {
    const Rect clipped = area.intersect(window);
    if (!clipped.isEmpty()) merged.push_back(clipped.roundedOut());
  }
  areas_.clear();
  // Overlapping rectangles become one where that covers no more than the two do apart, until
  // no such pair is left. Others stay apart, overlap and all: the bands along a resized window's
  // right and bottom edges meet at its corner, and as one they would be the whole window.
  const auto area = [](Rect r) { return r.width * r.height; };
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < merged.size() && !again; ++i) {
      for (std::size_t j = i + 1; j < merged.size() && !again; ++j) {
        if (merged[i].overlaps(merged[j]) &&
            area(merged[i].unite(merged[j])) <= area(merged[i]) + area(merged[j])) {
          merged[i] = merged[i].unite(merged[j]);
          merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(j));
          again = true;
        }
      }
    }
  }
  return merged;
}

}  // namespace brindel
