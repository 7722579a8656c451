#include <brindel/box.hpp>
#include <brindel/desktop_preferences.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

class PointerAreaBox final : public ArrangingBox {
 public:
  explicit PointerAreaBox(Timers& timers) : timers_(timers) {}

  std::function<void(Offset)> onPress;
  std::function<void(PointerArea::Release)> onRelease;
  std::function<void(bool)> onHover;
  std::function<void()> onLongPress;
  std::optional<Cursor> pointerCursor;
  Milliseconds longPressDelay = DesktopPreferences{}.longPressDelay;

  std::optional<Cursor> cursor() const override { return pointerCursor; }

  bool wantsPointer() const override { return true; }

  // Each handler may rebuild the tree; nothing of this box is touched after it is called.
  void handlePointer(const PointerEvent& event) override {
    if (event.button != PointerEvent::Button::primary) return;
    switch (event.phase) {
      case PointerEvent::Phase::down:
        pressed_ = true;
        longPressed_ = false;
        // A new press, perhaps by another kind of pointer, ends the wait of the one before.
        longPressTimer_.cancel();
        if (onLongPress && event.kind == PointerEvent::Kind::touch) startLongPressTimer();
        if (onPress) onPress(globalToLocal(event.position));
        return;
      case PointerEvent::Phase::up:
        if (pressed_)
          release(longPressed_             ? PointerArea::Release::cancelled
                  : isOver(event.position) ? PointerArea::Release::inside
                                           : PointerArea::Release::outside);
        return;
      case PointerEvent::Phase::cancel:
        if (pressed_) release(PointerArea::Release::cancelled);
        return;
      case PointerEvent::Phase::move:
      case PointerEvent::Phase::leave:
        return;
    }
  }
  void handleHover(bool inside) override {
    if (onHover) onHover(inside);
  }

 private:
  void release(PointerArea::Release how) {
    pressed_ = false;
    longPressTimer_.cancel();
    if (onRelease) onRelease(how);
  }
  // The timer goes with the box, so it never fires for a box that is gone.
  void startLongPressTimer() {
    longPressTimer_ = timers_.schedule(longPressDelay, [this] {
      if (!pressed_) return;
      longPressed_ = true;
      if (router() != nullptr) router()->claim(*this);
      if (onLongPress) onLongPress();
    });
  }
  // Over the child's own shape (a circle for a round button), not merely its bounding square.
  bool isOver(Offset global) {
    std::vector<Box*> path;
    return hitTest(globalToLocal(global), path);
  }

  Timers& timers_;
  Timer longPressTimer_;
  bool pressed_ = false;
  bool longPressed_ = false;
};

class FocusBox final : public ArrangingBox {
 public:
  bool canFocus = false;
  bool hearsUnclaimed = false;
  std::function<void(FocusWithin)> onFocusChange;
  std::function<bool(const KeyEvent&)> onKey;

  bool focusable() const override { return canFocus; }
  bool hearsUnclaimedKeys() const override { return hearsUnclaimed; }
  void handleFocusWithin(FocusWithin within) override {
    if (onFocusChange) onFocusChange(within);
  }
  bool handleKey(const KeyEvent& event) override { return onKey && onKey(event); }
};

}  // namespace

std::unique_ptr<Box> Focus::createBox(Context& context) const {
  return updatedBox<FocusBox>(context);
}

void Focus::updateBox(Box& box, Context&) const {
  auto& focus = static_cast<FocusBox&>(box);
  focus.canFocus = options_.focusable;
  focus.hearsUnclaimed = options_.hearsUnclaimedKeys;
  focus.onFocusChange = options_.onFocusChange;
  focus.onKey = options_.onKey;
}

std::unique_ptr<Box> PointerArea::createBox(Context& context) const {
  return updatedBox<PointerAreaBox>(context, context.timers());
}

void PointerArea::updateBox(Box& box, Context& context) const {
  auto& area = static_cast<PointerAreaBox&>(box);
  // A press held this long is a long press on this desktop.
  area.longPressDelay = DesktopPreferences::of(context).longPressDelay;
  area.onPress = options_.onPress;
  area.onRelease = options_.onRelease;
  area.onHover = options_.onHover;
  area.onLongPress = options_.onLongPress;
  area.pointerCursor = options_.cursor;
}

}  // namespace brindel
