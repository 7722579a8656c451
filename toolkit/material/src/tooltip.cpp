#include <brindel/box.hpp>
#include <brindel/element.hpp>
#include <brindel/theme.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
#include <sstream>

namespace brindel {

namespace {

constexpr double gap = 8;     // between the child and the bubble
constexpr double margin = 8;  // kept free between the bubble and the window's edges
constexpr double minHeight = 24;
constexpr EdgeInsets padding{8, 4, 8, 4};
constexpr double cornerRadius = 4;

// Where the child is, for the bubble; emptied when the tooltip leaves so a late layout of a
// stale entry finds nothing instead of a freed element.
struct Target {
  const Context* context = nullptr;
};

// Fills the overlay and puts the bubble with the message (its one child) next to the target.
class BubbleBox final : public Box {
 public:
  Color background;
  std::shared_ptr<const Target> target;

 protected:
  Size performLayout(const Constraints& constraints) override {
    const Size own = constraints.biggest();
    Box* text = onlyChild();
    visible_ = text != nullptr && target && target->context != nullptr;
    if (!visible_) return own;
    const double textRoom = std::max(0.0, own.width - 2 * margin - padding.horizontal());
    const Size textSize = text->layout({0, textRoom, 0, infinity});
    const Size bubble{textSize.width + padding.horizontal(),
                      std::max(minHeight, textSize.height + padding.vertical())};
    const Rect anchor = target->context->globalBounds();
    const double maxLeft = std::max(margin, own.width - margin - bubble.width);
    const double left = std::clamp(anchor.centre().x - bubble.width / 2, margin, maxLeft);
    double top = anchor.bottom() + gap;
    if (top + bubble.height > own.height - margin) top = anchor.top - gap - bubble.height;
    top = std::max(margin, top);
    bubble_ = Rect::at({left, top}, bubble);
    place(*text, {left + padding.left, top + (bubble.height - textSize.height) / 2});
    return own;
  }
  void paint(Canvas& canvas) const override {
    if (!visible_) return;
    canvas.fill(bubble_, Shape::rounded(cornerRadius), background);
    paintChildren(canvas);
  }

 private:
  bool visible_ = false;
  Rect bubble_;
};

class Bubble final : public LeafDescription {
 public:
  Bubble(DescriptionPtr text, Color background, std::shared_ptr<const Target> target)
      : text_{std::move(text)}, background_(background), target_(std::move(target)) {}
  std::unique_ptr<Box> createBox(Context& context) const override {
    auto box = std::make_unique<BubbleBox>();
    updateBox(*box, context);
    return box;
  }
  void updateBox(Box& box, Context&) const override {
    auto& bubble = static_cast<BubbleBox&>(box);
    bubble.background = background_;
    bubble.target = target_;
  }
  std::span<const DescriptionPtr> children() const override { return text_; }

 private:
  DescriptionPtr text_[1];
  Color background_;
  std::shared_ptr<const Target> target_;
};

class TooltipState final : public State {
 public:
  void initState() override {
    std::ostringstream key;
    key << "tooltip@" << this;
    key_ = key.str();
    target_ = std::make_shared<Target>(Target{&context()});
  }
  void dispose() override {
    cancelTimers();
    target_->context = nullptr;
    if (shown_) Overlay::of(context()).hide(key_);
  }

  DescriptionPtr build(Context&) override {
    return make<PointerArea>({.onRelease = bind(&TooltipState::released),
                              .onHover = bind(&TooltipState::hovered),
                              .onLongPress = bind(&TooltipState::showForLongPress),
                              .child = description<Tooltip>().options().child});
  }

 private:
  void hovered(bool inside) {
    if (inside) {
      restart(showTimer_, Tooltip::hoverDelay, &TooltipState::show);
    } else {
      cancel(showTimer_);
      hide();
    }
  }
  void released(PointerArea::Release) {
    if (longPressed_) {
      longPressed_ = false;
      restart(hideTimer_, Tooltip::afterLongPress, &TooltipState::hide);
    }
  }
  void showForLongPress() {
    longPressed_ = true;
    show();
  }

  void show() {
    cancel(hideTimer_);
    if (shown_) return;
    shown_ = true;
    const Theme& theme = Theme::of(context());
    const TextStyle style{
        .fontSize = 12, .weight = FontWeight::regular, .lineHeight = 16, .color = colors::white};
    auto text = make<Paragraph>(description<Tooltip>().options().message, style, TextAlign::centre);
    Overlay::of(context()).show(key_,
                                make<Bubble>(std::move(text), theme.tooltipBackground, target_));
  }
  void hide() {
    if (!shown_) return;
    shown_ = false;
    Overlay::of(context()).hide(key_);
  }

  void restart(Timers::Id& slot, Milliseconds delay, void (TooltipState::*then)()) {
    cancel(slot);
    auto action = bind(then);
    slot = context().timers().schedule(delay, [this, &slot, action] {
      slot = 0;
      action();
    });
  }
  void cancel(Timers::Id& slot) {
    if (slot != 0) context().timers().cancel(slot);
    slot = 0;
  }
  void cancelTimers() {
    cancel(showTimer_);
    cancel(hideTimer_);
  }

  std::string key_;
  std::shared_ptr<Target> target_;
  Timers::Id showTimer_ = 0;
  Timers::Id hideTimer_ = 0;
  bool shown_ = false;
  bool longPressed_ = false;
};

}  // namespace

std::unique_ptr<State> Tooltip::createState() const { return std::make_unique<TooltipState>(); }

}  // namespace brindel
