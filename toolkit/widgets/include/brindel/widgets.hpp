#pragma once

#include <brindel/canvas.hpp>
#include <brindel/description.hpp>
#include <brindel/input.hpp>
#include <brindel/make.hpp>
#include <brindel/semantics.hpp>
#include <brindel/text.hpp>
#include <brindel/timers.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The basic, style-free descriptions: text, alignment, column, padding, size, surfaces, pointer
// input and the overlay that floats above the content.
namespace brindel {

using DescriptionList = std::vector<DescriptionPtr>;

// Text in an explicit style, or else in the nearest provided TextStyle.
//
// To a screen reader a text is a node named by its text, and its changes are announced politely
// unless `liveRegion` says otherwise. Text is not edited by the user, so when it changes, the
// program changed it, often in answer to something the user did elsewhere (a count under a
// button); a sighted user sees that at once, and a polite announcement is how a screen reader's
// user learns it, after whatever is being said. Text that never changes is never announced, so
// the rule costs nothing there; text that changes by itself all the time (a clock) turns it off.
class Text final : public ComposedDescription {
 public:
  explicit Text(std::string text, std::optional<TextStyle> style = {},
                TextAlign align = TextAlign::start, LiveRegion liveRegion = LiveRegion::polite)
      : text_(std::move(text)), style_(std::move(style)), align_(align), liveRegion_(liveRegion) {}
  const std::string& text() const { return text_; }
  DescriptionPtr build(Context& context) const override;

 private:
  std::string text_;
  std::optional<TextStyle> style_;
  TextAlign align_;
  LiveRegion liveRegion_;
};

// Text whose style is fully resolved: the box that measures, wraps and draws it, and that is a
// text node to screen readers.
class Paragraph final : public BoxDescription {
 public:
  Paragraph(std::string text, TextStyle style, TextAlign align,
            LiveRegion liveRegion = LiveRegion::polite)
      : text_(std::move(text)), style_(std::move(style)), align_(align), liveRegion_(liveRegion) {}
  const std::string& text() const { return text_; }
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;

 private:
  std::string text_;
  TextStyle style_;
  TextAlign align_;
  LiveRegion liveRegion_;
};

// What its child means to a screen reader: a node of the given role, named and valued, that
// activates with `onActivate` (the same as a press, for a button).
class Semantics final : public BoxDescription {
 public:
  struct Options {
    SemanticsRole role = SemanticsRole::text;
    std::string name{};
    std::string value{};
    int headingLevel = 0;
    LiveRegion liveRegion = LiveRegion::off;
    bool enabled = true;
    std::function<void()> onActivate{};
    SemanticsDescendants descendants = SemanticsDescendants::separate;
    DescriptionPtr child{};
  };
  explicit Semantics(Options options) : options_(std::move(options)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(options_.child); }

 private:
  Options options_;
};

// Where a child sits in a larger box: -1 is the start (left, top), 0 the centre, 1 the end.
struct Alignment {
  double x = 0;
  double y = 0;
  static constexpr Alignment centre() { return {0, 0}; }
  static constexpr Alignment centreStart() { return {-1, 0}; }
  friend constexpr bool operator==(Alignment, Alignment) = default;
};

class Align : public BoxDescription {
 public:
  Align(Alignment alignment, DescriptionPtr child)
      : alignment_(alignment), child_(std::move(child)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(child_); }

 private:
  Alignment alignment_;
  DescriptionPtr child_;
};

// The centring element: its child in the middle of all the space it is given.
class Centre final : public Align {
 public:
  explicit Centre(DescriptionPtr child) : Align(Alignment::centre(), std::move(child)) {}
};

enum class AxisAlignment { start, centre, end };

// Children one above the other, as tall as allowed; the main axis is vertical.
class Column final : public BoxDescription {
 public:
  struct Options {
    AxisAlignment mainAxisAlignment = AxisAlignment::start;
    AxisAlignment crossAxisAlignment = AxisAlignment::centre;
    DescriptionList children{};
  };
  explicit Column(Options options) : options_(std::move(options)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return options_.children; }

 private:
  Options options_;
};

class Padding final : public BoxDescription {
 public:
  Padding(EdgeInsets insets, DescriptionPtr child) : insets_(insets), child_(std::move(child)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(child_); }

 private:
  EdgeInsets insets_;
  DescriptionPtr child_;
};

// Forces a width, a height or both on its child; a side left out follows the constraints.
class Sized final : public BoxDescription {
 public:
  struct Options {
    std::optional<double> width{};
    std::optional<double> height{};
    DescriptionPtr child{};
  };
  explicit Sized(Options options) : options_(std::move(options)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(options_.child); }

 private:
  Options options_;
};

// A filled, optionally shadowed shape that clips what it holds. It takes pointer hits inside
// its shape, so what lies under it does not.
class Surface final : public BoxDescription {
 public:
  struct Options {
    Color color = colors::white;
    Shape shape = Shape::rectangle();
    double elevation = 0;
    DescriptionPtr child{};
  };
  explicit Surface(Options options) : options_(std::move(options)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(options_.child); }

 private:
  Options options_;
};

// Raw pointer input over its child, from the primary button only (a mouse's primary button, a
// finger, a pen's tip). A release reports whether it happened over the child, so that a press
// dragged off and released elsewhere can be told apart from a tap. With a long-press handler, a
// finger held for the desktop's long-press delay is taken as a long press: other areas under the
// pointer get their press cancelled, and its release reports `cancelled` here too. A long press is
// a touch gesture: a mouse's or a pen's press is a press however long it is held.
class PointerArea final : public BoxDescription {
 public:
  enum class Release { inside, outside, cancelled };
  struct Options {
    std::function<void(Offset local)> onPress{};
    std::function<void(Release)> onRelease{};
    std::function<void(bool inside)> onHover{};
    std::function<void()> onLongPress{};
    std::optional<Cursor> cursor{};
    DescriptionPtr child{};
  };
  explicit PointerArea(Options options) : options_(std::move(options)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(options_.child); }

 private:
  Options options_;
};

// Keyboard focus for its child. A focusable Focus can be given focus by Tab; any Focus hears when
// focus enters or leaves its subtree or its indicator comes, and sees the keys that the focused
// box below it leaves. What shows focus (an overlay, a tooltip) shows it only with the indicator.
class Focus final : public BoxDescription {
 public:
  struct Options {
    bool focusable = false;
    std::function<void(FocusWithin)> onFocusChange{};
    std::function<bool(const KeyEvent&)> onKey{};
    // onKey also hears the keys nothing in the focused box's chain used, wherever focus is.
    bool hearsUnclaimedKeys = false;
    DescriptionPtr child{};
  };
  explicit Focus(Options options) : options_(std::move(options)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return childIfAny(options_.child); }

 private:
  Options options_;
};

// Children laid over each other: the first fills the space, the rest float above it in order.
class Stack final : public BoxDescription {
 public:
  explicit Stack(DescriptionList children) : children_(std::move(children)) {}
  std::unique_ptr<Box> createBox(Context& context) const override;
  void updateBox(Box& box, Context& context) const override;
  std::span<const DescriptionPtr> children() const override { return children_; }

 private:
  DescriptionList children_;
};

// Content with floating entries (tooltips) above it, reachable from below through Overlay::of.
class Overlay final : public StatefulDescription {
 public:
  explicit Overlay(DescriptionPtr child) : child_(std::move(child)) {}
  const DescriptionPtr& child() const { return child_; }
  std::unique_ptr<State> createState() const override;

  class Entries {
   public:
    virtual void show(const std::string& key, DescriptionPtr entry) = 0;
    virtual void hide(const std::string& key) = 0;

   protected:
    ~Entries() = default;
  };
  // The nearest overlay above `context`; fails loudly when there is none.
  static Entries& of(Context& context);

 private:
  DescriptionPtr child_;
};

}  // namespace brindel
