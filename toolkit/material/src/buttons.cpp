#include <algorithm>
#include <brindel/box.hpp>
#include <brindel/buttons.hpp>
#include <brindel/icons.hpp>
#include <brindel/theme.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>
#include <cmath>

namespace brindel {

namespace {

// The ripples, painted on a surface beneath its content.
class InkBox final : public Box {
 public:
  Color ink;
  std::vector<Circle> circles;

 protected:
  Size performLayout(const Constraints& constraints) override { return constraints.biggest(); }
  void paint(Canvas& canvas) const override { canvas.fillCircles(circles, ink); }
  // Where the ripples reach, so that a frame repaints no more of the button than they cover.
  Rect paintBounds() const override {
    Rect reach;
    // A pixel of margin for the anti-aliased edge, in whole logical pixels.
    for (const Circle& c : circles) reach = reach.unite(circlePixelBounds(c.centre, c.radius, 1));
    const Rect inside = reach.intersect(bounds());
    return inside.isEmpty() ? Rect{} : inside;
  }
};

class Ink final : public BoxDescription {
 public:
  Ink(Color ink, std::vector<Circle> circles) : ink_(ink), circles_(std::move(circles)) {}
  std::unique_ptr<Box> createBox(Context& context) const override {
    return updatedBox<InkBox>(context);
  }
  void updateBox(Box& box, Context&) const override {
    auto& ink = static_cast<InkBox&>(box);
    ink.setPaintProperty(ink.ink, ink_);
    ink.setPaintProperty(ink.circles, circles_);
  }

 private:
  Color ink_;
  std::vector<Circle> circles_;
};

using Fab = FloatingActionButton;

// One press's ripple: grows from where the press landed until it covers the button, then fades
// once the press is over and it has finished growing. Where the desktop asks for less motion it
// covers the button at once and goes a frame after the press is over, with no fade: the press is
// still seen to have happened.
struct Ripple {
  Offset origin;
  Milliseconds start;
  std::optional<Milliseconds> released;
  bool still = false;

  Milliseconds fadeStart() const { return std::max(*released, start + Fab::rippleGrowth); }
  bool finishedAt(Milliseconds now) const {
    if (!released) return false;
    return still ? now >= *released + Animations::frameInterval
                 : now >= fadeStart() + Fab::rippleFade;
  }
  Circle at(Milliseconds now, Size box) const {
    const double fullRadius = std::hypot(std::max(origin.x, box.width - origin.x),
                                         std::max(origin.y, box.height - origin.y));
    if (still) return {origin, fullRadius, 1};
    const Tween growth{0, fullRadius, start, Fab::rippleGrowth, Tween::Curve::linear};
    double opacity = 1;
    if (released && now > fadeStart()) opacity = Tween{1, 0, fadeStart(), Fab::rippleFade}.at(now);
    return {origin, growth.at(now), opacity};
  }
};

// A disc of `color` with `inside` laid on it `width` in from its edge: a ring around it.
DescriptionPtr ringAround(Color color, double width, DescriptionPtr inside) {
  return make<Surface>(
      {.color = color,
       .shape = Shape::circle(),
       .child = make<Padding>(EdgeInsets{width, width, width, width}, std::move(inside))});
}

// The outline that keeps the button's edge seen whatever lies around it, and the ring that shows
// focus, in high contrast: rings of the theme's colours laid inside the face.
DescriptionPtr contrastRings(const Theme& theme, Color face, bool focused) {
  constexpr double outlineWidth = 2;
  constexpr double ringGap = 2;
  constexpr double ringWidth = 3;
  DescriptionPtr inside = make<Surface>({.color = face, .shape = Shape::circle()});
  if (focused)
    inside = ringAround(face, ringGap, ringAround(theme.focusRing, ringWidth, std::move(inside)));
  return ringAround(theme.outline, outlineWidth, std::move(inside));
}

class FloatingActionButtonState final : public State {
 public:
  DescriptionPtr build(Context& context) override {
    const Fab::Options& options = description<Fab>().options();
    const bool enabled = static_cast<bool>(options.onPressed);
    const Theme& theme = Theme::of(context);
    const Milliseconds now = context.timers().now();
    const Color onColor = theme.colors.onSecondary;
    auto iconStyle = std::make_shared<const IconStyle>(IconStyle{onColor, 24});
    // With a focus ring, focus needs no overlay besides.
    const bool ringShowsFocus = theme.focusRing.alpha() > 0;
    const double overlay = !enabled                         ? 0
                           : focusShown_ && !ringShowsFocus ? Fab::focusOverlay
                           : hovered_                       ? Fab::hoverOverlay
                                                            : 0;
    // A solid overlay on a solid surface is one solid colour.
    const Color faceColor = onColor.withOpacity(overlay).over(theme.colors.secondary);
    std::vector<Circle> circles;
    for (const Ripple& r : ripples_) circles.push_back(r.at(now, {Fab::diameter, Fab::diameter}));
    DescriptionList layers{
        make<Ink>(onColor.withOpacity(Fab::rippleOpacity), std::move(circles)),
        make<Centre>(provide(std::move(iconStyle), options.child)),
    };
    if (theme.outline.alpha() > 0)
      layers.insert(layers.begin(), contrastRings(theme, faceColor, enabled && focusShown_));

    DescriptionPtr face =
        make<Sized>({.width = Fab::diameter,
                     .height = Fab::diameter,
                     .child = make<Surface>({.color = faceColor,
                                             .shape = Shape::circle(),
                                             .elevation = elevation_.at(now),
                                             .child = make<Stack>(std::move(layers))})});
    DescriptionPtr focus = make<Focus>(
        {.focusable = enabled,
         .onFocusChange = bind(&FloatingActionButtonState::focusChanged),
         // The focus box lives below this state's element, so it never outlives `this`.
         .onKey = [this](const KeyEvent& e) { return keyed(e); },
         .child = make<PointerArea>({.onPress = bind(&FloatingActionButtonState::pressed),
                                     .onRelease = bind(&FloatingActionButtonState::released),
                                     .onHover = bind(&FloatingActionButtonState::hovered),
                                     .cursor = enabled ? std::optional(Cursor::hand) : std::nullopt,
                                     .child = std::move(face)})});
    // An icon says nothing to a screen reader; the tooltip says what the button does.
    DescriptionPtr button = make<Semantics>(
        {.role = SemanticsRole::button,
         .name = options.tooltip,
         .enabled = enabled,
         // The semantics box lives below this state's element, so it never outlives `this`.
         .onActivate = enabled ? std::function<void()>([this] { activatedByScreenReader(); })
                               : std::function<void()>{},
         .descendants = SemanticsDescendants::merged,
         .child = std::move(focus)});
    if (options.tooltip.empty()) return button;
    return make<Tooltip>({.message = options.tooltip, .child = std::move(button)});
  }

 private:
  bool enabled() const { return static_cast<bool>(description<Fab>().options().onPressed); }
  bool stillMotion() const { return DesktopPreferences::of(context()).reduceMotion; }
  Milliseconds now() const { return context().timers().now(); }

  void hovered(bool inside) {
    changeState([&] { hovered_ = inside; });
    animate();
  }
  // Focus without its indicator (the window's first, until a key is used) shows nothing.
  void focusChanged(FocusWithin within) {
    const bool shown = within == FocusWithin::withIndicator;
    if (shown == focusShown_) return;
    changeState([&] { focusShown_ = shown; });
    animate();
  }
  void pressed(Offset local) {
    if (!enabled()) return;
    changeState([&] {
      pointerDown_ = true;
      addRipple(local);
    });
    animate();
  }
  // Presses faster than ripples fade would pile up without end; the oldest go first.
  void addRipple(Offset origin, std::optional<Milliseconds> released = std::nullopt) {
    constexpr std::size_t mostRipples = 8;
    if (ripples_.size() == mostRipples) ripples_.erase(ripples_.begin());
    ripples_.push_back({origin, now(), released, stillMotion()});
  }
  static constexpr Offset centre() { return {Fab::diameter / 2, Fab::diameter / 2}; }
  void released(PointerArea::Release where) {
    if (!pointerDown_) return;
    changeState([&] {
      pointerDown_ = false;
      releaseRipple();
    });
    animate();
    // May rebuild whatever owns this button; nothing of this state is used after it.
    if (where == PointerArea::Release::inside) activate();
  }
  // A screen reader's activation is a press and its release at once, rippling as a tap does.
  void activatedByScreenReader() {
    if (!enabled()) return;
    changeState([&] { addRipple(centre(), now()); });
    animate();
    activate();
  }
  // Enter and Space press the button once per key press; a held key's repeats do nothing more.
  bool keyed(const KeyEvent& event) {
    if (!enabled()) return false;
    if (event.key != KeyEvent::Key::enter && event.key != KeyEvent::Key::space) return false;
    if (event.phase == KeyEvent::Phase::down && !event.repeat && !keyDown_) {
      changeState([&] {
        keyDown_ = true;
        addRipple(centre());
      });
      animate();
      activate();
    } else if (event.phase == KeyEvent::Phase::up && keyDown_) {
      changeState([&] {
        keyDown_ = false;
        releaseRipple();
      });
      animate();
    }
    return true;
  }
  void activate() {
    // A copy: the handler may rebuild the owner, replacing the description that holds it.
    const std::function<void()> onPressed = description<Fab>().options().onPressed;
    if (onPressed) onPressed();
  }
  void releaseRipple() {
    for (Ripple& r : ripples_) {
      if (!r.released) {
        r.released = now();
        return;
      }
    }
  }

  double targetElevation() const {
    if (pointerDown_ || keyDown_) return Fab::Elevation::pressed;
    if (hovered_ || focusShown_) return Fab::Elevation::hovered;
    return Fab::Elevation::resting;
  }

  // Points the elevation at its new target and keeps frames coming until everything settles.
  void animate() {
    const Milliseconds t = now();
    if (elevation_.to != targetElevation()) {
      const Milliseconds length = stillMotion() ? Milliseconds{0} : Fab::elevationChange;
      elevation_ = elevation_.retarget(targetElevation(), t, length);
    }
    if (ticker_.running()) return;
    // The ticker goes with this state, so `this` is alive whenever it runs.
    ticker_ = context().animations().add([this](Milliseconds at) {
      std::erase_if(ripples_, [&](const Ripple& r) { return r.finishedAt(at); });
      requestRebuild();
      return !ripples_.empty() || !elevation_.finishedAt(at);
    });
  }

  bool hovered_ = false;
  bool focusShown_ = false;
  bool pointerDown_ = false;
  bool keyDown_ = false;
  Tween elevation_{Fab::Elevation::resting, Fab::Elevation::resting};
  std::vector<Ripple> ripples_;
  Ticker ticker_;
};

}  // namespace

std::unique_ptr<State> FloatingActionButton::createState() const {
  return std::make_unique<FloatingActionButtonState>();
}

}  // namespace brindel
