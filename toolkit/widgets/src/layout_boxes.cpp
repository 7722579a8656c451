/*
 * Turns the alignment, column, padding, sized and stack descriptions into boxes that lay out their
 * children. Each description's createBox makes its own box kind, and its updateBox copies the
 * description's options onto that box's public fields through setLayoutProperty. A box's
 * performLayout derives constraints for its children from its own, lays each child out, places it
 * at an offset, and returns the box's own size. The stack's box has no options, so its updateBox
 * copies nothing.
 */
#include <algorithm>
#include <brindel/box.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

// Offset of content within `free` spare px: with free 40, start gives 0, centre 20 and end 40.
// When children overflow, free is negative, so centre and end shift them back past the start.
double alignedStart(AxisAlignment alignment, double free) {
  switch (alignment) {
    case AxisAlignment::start:
      return 0;
    case AxisAlignment::centre:
      return free / 2;
    case AxisAlignment::end:
      return free;
  }
  // Reached only for a value outside the three enumerators.
  return 0;
}

class AlignBox final : public ArrangingBox {
 public:
  Alignment alignment;

 protected:
  Size performLayout(const Constraints& constraints) override {
    Box* child = onlyChild();
    // Loose constraints let the child be smaller than this box, leaving space to align it in.
    const Size childSize = child ? child->layout(constraints.loosen()) : Size{};
    // Takes all the space it may; where a side is unbounded, it wraps the child instead.
    const Size own = constraints.constrain(
        {std::isfinite(constraints.maxWidth) ? constraints.maxWidth : childSize.width,
         std::isfinite(constraints.maxHeight) ? constraints.maxHeight : childSize.height});
    if (child) {
      // Maps alignment -1..1 to a fraction 0..1 of the spare space: with own width 200, child 50
      // and x = 0, the child sits at 150 / 2 = 75; x = -1 gives 0 and x = 1 gives 150.
      place(*child, {(own.width - childSize.width) * (alignment.x + 1) / 2,
                     (own.height - childSize.height) * (alignment.y + 1) / 2});
    }
    return own;
  }
};

class ColumnBox final : public ArrangingBox {
 public:
  AxisAlignment main = AxisAlignment::start;
  AxisAlignment cross = AxisAlignment::centre;

 protected:
  Size performLayout(const Constraints& constraints) override {
    // Children may be as wide as the column but have unbounded height, so each reports its natural
    // height.
    const Constraints forChild{0, constraints.maxWidth, 0, infinity};
    double total = 0;
    double widest = 0;
    for (Box* child : children()) {
      const Size s = child->layout(forChild);
      total += s.height;
      widest = std::max(widest, s.width);
    }
    // A bounded column takes the full height so that main-axis alignment has space to work with;
    // an unbounded one is as tall as its children together.
    const double height = std::isfinite(constraints.maxHeight) ? constraints.maxHeight : total;
    const Size own = constraints.constrain({widest, height});
    // Own height 300 with children totalling 200 and centre alignment starts the first child at y
    // = 50.
    double y = alignedStart(main, own.height - total);
    for (Box* child : children()) {
      place(*child, {alignedStart(cross, own.width - child->size().width), y});
      y += child->size().height;
    }
    return own;
  }
};

class PaddingBox final : public ArrangingBox {
 public:
  EdgeInsets insets;

 protected:
  Size performLayout(const Constraints& constraints) override {
    Box* child = onlyChild();
    // The child sits at the top-left inset, and the insets are added back: a child 100 wide with
    // left and right insets of 8 gives a width of 116.
    Size inner = child ? child->layout(constraints.deflate(insets)) : Size{};
    if (child) place(*child, {insets.left, insets.top});
    return {inner.width + insets.horizontal(), inner.height + insets.vertical()};
  }
};

class SizedBox final : public ArrangingBox {
 public:
  std::optional<double> width;
  std::optional<double> height;

 protected:
  Size performLayout(const Constraints& constraints) override {
    Constraints inner = constraints;
    // Min and max are set equal, so the child is held to the requested size clamped into the
    // parent's range: a width of 300 under a maximum of 200 gives 200.
    if (width)
      inner.minWidth = inner.maxWidth =
          std::clamp(*width, constraints.minWidth, constraints.maxWidth);
    if (height)
      inner.minHeight = inner.maxHeight =
          std::clamp(*height, constraints.minHeight, constraints.maxHeight);
    Box* child = onlyChild();
    // With no child, the box is the smallest size inner allows, which is the requested size on any
    // side that was given.
    if (child == nullptr) return inner.smallest();
    place(*child, {});
    return child->layout(inner);
  }
};

class StackBox final : public ArrangingBox {
 protected:
  Size performLayout(const Constraints& constraints) override {
    const Size own = constraints.biggest();
    bool first = true;
    for (Box* child : children()) {
      // Only the first child is forced to fill the stack; the others may be any size up to it and
      // sit at the top left.
      child->layout(first ? Constraints::tight(own) : Constraints::loose(own));
      place(*child, {});
      first = false;
    }
    return own;
  }
};

// Unchecked downcast: each updateBox relies on receiving the box kind that its own createBox made.
template <class B>
B& as(Box& box) {
  return static_cast<B&>(box);
}

}  // namespace

std::unique_ptr<Box> Align::createBox(Context& context) const {
  return updatedBox<AlignBox>(context);
}
void Align::updateBox(Box& box, Context&) const {
  box.setLayoutProperty(as<AlignBox>(box).alignment, alignment_);
}

std::unique_ptr<Box> Column::createBox(Context& context) const {
  return updatedBox<ColumnBox>(context);
}
void Column::updateBox(Box& box, Context&) const {
  box.setLayoutProperty(as<ColumnBox>(box).main, options_.mainAxisAlignment);
  box.setLayoutProperty(as<ColumnBox>(box).cross, options_.crossAxisAlignment);
}

std::unique_ptr<Box> Padding::createBox(Context& context) const {
  return updatedBox<PaddingBox>(context);
}
void Padding::updateBox(Box& box, Context&) const {
  box.setLayoutProperty(as<PaddingBox>(box).insets, insets_);
}

std::unique_ptr<Box> Sized::createBox(Context& context) const {
  return updatedBox<SizedBox>(context);
}
void Sized::updateBox(Box& box, Context&) const {
  box.setLayoutProperty(as<SizedBox>(box).width, options_.width);
  box.setLayoutProperty(as<SizedBox>(box).height, options_.height);
}

// The box is made directly because it has no options to set.
std::unique_ptr<Box> Stack::createBox(Context&) const { return std::make_unique<StackBox>(); }
void Stack::updateBox(Box&, Context&) const {}

}  // namespace brindel
