#include <brindel/box.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

class PointerAreaBox final : public Box {
 public:
  std::function<void()> onPress;
  std::function<void(PointerArea::Release)> onRelease;
  std::function<void(bool)> onHover;

  bool wantsPointer() const override { return true; }

  // Each handler may rebuild the tree; nothing of this box is touched after it is called.
  void handlePointer(const PointerEvent& event) override {
    switch (event.phase) {
      case PointerEvent::Phase::down:
        pressed_ = true;
        if (onPress) onPress();
        return;
      case PointerEvent::Phase::up: {
        if (!pressed_) return;
        pressed_ = false;
        const auto where =
            isOver(event.position) ? PointerArea::Release::inside : PointerArea::Release::outside;
        if (onRelease) onRelease(where);
        return;
      }
      case PointerEvent::Phase::move:
      case PointerEvent::Phase::leave:
        return;
    }
  }
  void handleHover(bool inside) override {
    if (onHover) onHover(inside);
  }

 private:
  // Over the child's own shape (a circle for a round button), not merely its bounding square.
  bool isOver(Offset global) {
    std::vector<Box*> path;
    return hitTest(globalToLocal(global), path);
  }

  bool pressed_ = false;
};

}  // namespace

std::unique_ptr<Box> PointerArea::createBox(Context& context) const {
  auto box = std::make_unique<PointerAreaBox>();
  updateBox(*box, context);
  return box;
}

void PointerArea::updateBox(Box& box, Context&) const {
  auto& area = static_cast<PointerAreaBox&>(box);
  area.onPress = options_.onPress;
  area.onRelease = options_.onRelease;
  area.onHover = options_.onHover;
}

}  // namespace brindel
