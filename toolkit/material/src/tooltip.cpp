#include <brindel/box.hpp>
#include <brindel/element.hpp>
#include <brindel/theme.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
#include <cstdint>
#include <string>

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
  double opacity = 1;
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
  Rect paintBounds() const override { return visible_ ? bubble_ : Rect{}; }
  bool followsOtherBoxes() const override { return true; }
  // The message names the child (a button names itself from its tooltip); read again here, it
  // would be said twice.
  bool hidesSemantics() const override { return true; }
  void paint(Canvas& canvas) const override {
    if (!visible_ || opacity <= 0) return;
    // The fading layer covers the bubble only, not the whole overlay.
    canvas.save();
    canvas.clip(bubble_);
    canvas.beginLayer();
    canvas.fill(bubble_, Shape::rounded(cornerRadius), background);
    paintChildren(canvas);
    canvas.endLayer(opacity);
    canvas.restore();
  }

 private:
  bool visible_ = false;
  Rect bubble_;
};

class Bubble final : public BoxDescription {
 public:
  Bubble(DescriptionPtr text, Color background, std::shared_ptr<const Target> target,
         double opacity)
      : text_(std::move(text)),
        background_(background),
        target_(std::move(target)),
        opacity_(opacity) {}
  std::unique_ptr<Box> createBox(Context& context) const override {
    return updatedBox<BubbleBox>(context);
  }
  void updateBox(Box& box, Context&) const override {
    auto& bubble = static_cast<BubbleBox&>(box);
    bubble.setPaintProperty(bubble.background, background_);
    bubble.setLayoutProperty(bubble.target, target_);
    bubble.setPaintProperty(bubble.opacity, opacity_);
  }
  std::span<const DescriptionPtr> children() const override { return childIfAny(text_); }

 private:
  DescriptionPtr text_;
  Color background_;
  std::shared_ptr<const Target> target_;
  double opacity_;
};

// The bubble in the theme and text size in effect where the overlay shows it, so that it follows
// them while it is shown.
class TooltipBubble final : public ComposedDescription {
 public:
  TooltipBubble(std::string message, std::shared_ptr<const Target> target, double opacity)
      : message_(std::move(message)), target_(std::move(target)), opacity_(opacity) {}
  DescriptionPtr build(Context& context) const override {
    const Theme& theme = Theme::of(context);
    const double textScale = DesktopPreferences::of(context).textScale;
    const TextStyle style{.fontSize = 12 * textScale,
                          .weight = FontWeight::regular,
                          .lineHeight = 16 * textScale,
                          .color = theme.onTooltip};
    return make<Bubble>(make<Paragraph>(message_, style, TextAlign::centre),
                        theme.tooltipBackground, target_, opacity_);
  }

 private:
  std::string message_;
  std::shared_ptr<const Target> target_;
  double opacity_;
};

class TooltipState final : public State {
 public:
  void initState() override {
    key_ = "tooltip@" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    target_ = std::make_shared<Target>(Target{&context()});
  }
  void dispose() override {
    target_->context = nullptr;
    if (inOverlay_) Overlay::of(context()).hide(key_);
  }

  DescriptionPtr build(Context&) override {
    // The focus box lives below this state's element, so it never outlives `this`.
    return make<Focus>({.onFocusChange = bind(&TooltipState::focusChanged),
                        .onKey = [this](const KeyEvent& e) { return keyed(e); },
                        // A tooltip shown by hovering is hidden by Escape too.
                        .hearsUnclaimedKeys = true,
                        .child = make<PointerArea>({
                            .onRelease = bind(&TooltipState::released),
                            .onHover = bind(&TooltipState::hovered),
                            .onLongPress = bind(&TooltipState::showForLongPress),
                            .child = description<Tooltip>().options().child,
                        })});
  }

 private:
  void hovered(bool inside) {
    showTimer_.cancel();
    if (inside) {
      showTimer_ = after(desktop().hoverDelay, &TooltipState::pointerRested);
    } else {
      reasons_.hover = false;
      update();
    }
  }
  void pointerRested() {
    reasons_.hover = true;
    update();
  }
  void focusChanged(FocusWithin within) {
    reasons_.focus = within == FocusWithin::withIndicator;
    update();
  }
  bool keyed(const KeyEvent& event) {
    if (event.key != KeyEvent::Key::escape || !wanted_) return false;
    if (event.phase == KeyEvent::Phase::down) {
      hideTimer_.cancel();
      reasons_ = {};
      update();
    }
    return true;
  }
  void showForLongPress() {
    hideTimer_.cancel();
    longPressed_ = true;
    reasons_.longPress = true;
    update();
  }
  void released(PointerArea::Release) {
    if (!longPressed_) return;
    longPressed_ = false;
    hideTimer_ = after(Tooltip::afterLongPress, &TooltipState::longPressOver);
  }
  void longPressOver() {
    reasons_.longPress = false;
    update();
  }

  // Shown while any reason holds; fades in or out when that changes.
  void update() {
    const bool want = reasons_.hover || reasons_.focus || reasons_.longPress;
    if (want == wanted_) return;
    wanted_ = want;
    const bool still = desktop().reduceMotion;
    want ? fadeTo(1, still ? Milliseconds{0} : Tooltip::fadeIn)
         : fadeTo(0, still ? Milliseconds{0} : Tooltip::fadeOut);
  }
  const DesktopPreferences& desktop() const { return DesktopPreferences::of(context()); }

  // Fades the bubble towards `opacity`, publishing it in the overlay at each frame; once faded
  // out, the bubble leaves the overlay.
  void fadeTo(double opacity, Milliseconds length) {
    const Milliseconds now = context().timers().now();
    opacity_ = opacity_.retarget(opacity, now, length);
    publish(now);
    if (ticker_.running()) return;
    // The ticker goes with this state, so `this` is alive whenever it runs.
    ticker_ = context().animations().add([this](Milliseconds at) {
      publish(at);
      return !opacity_.finishedAt(at);
    });
  }
  void publish(Milliseconds now) {
    const double opacity = opacity_.at(now);
    Overlay::Entries& overlay = Overlay::of(context());
    if (opacity <= 0 && !wanted_) {
      if (inOverlay_) overlay.hide(key_);
      inOverlay_ = false;
      return;
    }
    overlay.show(key_,
                 make<TooltipBubble>(description<Tooltip>().options().message, target_, opacity));
    inOverlay_ = true;
  }

  // A timer that calls `then` on this state; kept in a member, it goes with the state.
  Timer after(Milliseconds delay, void (TooltipState::*then)()) {
    return context().timers().schedule(delay, bind(then));
  }

  std::string key_;
  std::shared_ptr<Target> target_;
  Timer showTimer_;
  Timer hideTimer_;
  Ticker ticker_;
  Tween opacity_;
  struct Reasons {
    bool hover = false;      // the pointer rested on the child
    bool focus = false;      // the child has keyboard focus, its indicator shown
    bool longPress = false;  // a long press, and a while after it
  } reasons_;
  bool wanted_ = false;     // shown, or fading in
  bool inOverlay_ = false;  // has an entry in the overlay, perhaps fading out
  bool longPressed_ = false;
};

}  // namespace

std::unique_ptr<State> Tooltip::createState() const { return std::make_unique<TooltipState>(); }

}  // namespace brindel
