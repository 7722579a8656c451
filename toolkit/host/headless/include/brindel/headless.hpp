#pragma once

#include <brindel/element.hpp>
#include <brindel/frame_loop.hpp>
#include <brindel/window_placement.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A host without a window, for tests: a frame loop at a chosen size and scale, a clock that moves
// only when told, input sent through real hit testing, and frames to look at or save as PNG.
namespace brindel::testing {

class FakeClock final : public Clock {
 public:
  Milliseconds now() const override { return now_; }
  void set(Milliseconds to) { now_ = to; }

 private:
  Milliseconds now_{0};
};

// What hosts may share, so that what one shaped, rasterised or blurred is there for the next: the
// text engine and the drawing cache. By default each host has its own; a process that mounts the
// application again and again (the fuzzer) keeps one for all its hosts.
struct DrawingResources {
  DrawingResources();  // the built-in fonts and an empty cache
  std::shared_ptr<TextEngine> text;
  std::shared_ptr<DrawingCache> drawing;
};

class HeadlessHost {
 public:
  explicit HeadlessHost(DescriptionPtr root, Size size = firstWindowSize,
                        double devicePixelRatio = 1, const DrawingResources& resources = {});

  // Fires due timers and renders a frame if one is wanted, until nothing more is wanted.
  void pump();
  // Moves the clock forward in frame-sized steps, rendering a frame at each step while something
  // animates, as the window's loop does; a negative step jumps back at once.
  void advance(Milliseconds by);
  void resize(Size size, double devicePixelRatio);
  // The desktop's preferences changed, as a platform reports it.
  void setPreferences(const DesktopPreferences& preferences);

  // Input, each followed by a pump, as if the host's loop ran once.
  void pointer(PointerEvent::Phase phase, Offset at,
               PointerEvent::Kind kind = PointerEvent::Kind::mouse,
               PointerEvent::Button button = PointerEvent::Button::primary);
  void tap(Offset at);
  void hover(Offset at);
  // A press held down for `held`, as the clock runs, then released where it went down.
  void hold(Offset at, Milliseconds held, PointerEvent::Kind kind = PointerEvent::Kind::mouse,
            PointerEvent::Button button = PointerEvent::Button::primary);
  void leaveWindow();
  void key(KeyEvent::Phase phase, KeyEvent::Key key, bool shift = false, bool repeat = false);
  // A key pressed and released.
  void pressKey(KeyEvent::Key key, bool shift = false);

  // Finding what is on the screen, in tree order.
  std::vector<Element*> findAll(const std::function<bool(const Element&)>& matches) const;
  template <class D>
  std::vector<Element*> findByType() const {
    return findAll([](const Element& e) { return dynamic_cast<const D*>(&e.description()); });
  }

  // Semantics, as a screen reader's bridge has them: enabled, read after every frame, and acted
  // on through requests that the host's next turn passes on at its input step.
  void enableSemantics();
  // Where a bridge leaves requests, from any thread; pump() passes them on.
  SemanticsActionQueue& semanticsRequests() { return semanticsRequests_; }
  // One request, then the host's turn.
  void requestSemanticsAction(SemanticsId node, SemanticsAction action);
  // What each frame changed since the last call, frame by frame.
  std::vector<SemanticsUpdate> takeSemanticsUpdates() {
    return std::exchange(semanticsUpdates_, {});
  }
  // The tree as of the last frame, as text (semanticsAsText); empty while not enabled.
  std::string semanticsText() const;

  const Image& frame() const { return loop_->lastFrame(); }
  int framesRendered() const { return frames_; }
  FrameLoop& loop() { return *loop_; }
  FakeClock& clock() { return clock_; }
  // The title the last frame carried, as a window would show it.
  const std::string& title() const { return title_; }

 private:
  void frameRendered(const SemanticsUpdate* semantics, std::string_view title);

  FakeClock clock_;
  std::unique_ptr<FrameLoop> loop_;
  int frames_ = 0;
  std::string title_;
  SemanticsActionQueue semanticsRequests_;
  std::vector<SemanticsUpdate> semanticsUpdates_;
};

// A semantics tree as text, a node a line in reading order, indented two spaces a level: the
// role, the quoted name, the value, the heading level, the live region, the actions, focusable,
// focused or disabled, and the bounds in logical px, as in
//   button "Increment" actions=activate,focus focusable [728,528 56x56]
std::string semanticsAsText(const SemanticsTree& tree);

// The root that the application handed to the start operation, when linked with the test start.
DescriptionPtr startedRoot();

}  // namespace brindel::testing
