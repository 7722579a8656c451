#pragma once

#include <brindel/element.hpp>
#include <brindel/frame_loop.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

class HeadlessHost {
 public:
  explicit HeadlessHost(DescriptionPtr root, Size size = {800, 600}, double devicePixelRatio = 1);

  // Fires due timers and renders a frame if one is wanted, until nothing more is wanted.
  void pump();
  // Moves the clock forward in frame-sized steps, rendering a frame at each step while something
  // animates, as the window's loop does; a negative step jumps back at once.
  void advance(Milliseconds by);
  void resize(Size size, double devicePixelRatio);

  // Input, each followed by a pump, as if the host's loop ran once.
  void pointer(PointerEvent::Phase phase, Offset at,
               PointerEvent::Device device = PointerEvent::Device::mouse);
  void tap(Offset at);
  void hover(Offset at);
  // A finger held down for the long-press delay, then lifted.
  void longPress(Offset at);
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
  // Window rectangles of the drawn texts equal to `text`.
  std::vector<Rect> findText(const std::string& text) const;
  std::vector<std::string> texts() const;

  const Image& frame() const { return loop_->lastFrame(); }
  int framesRendered() const { return frames_; }
  FrameLoop& loop() { return *loop_; }
  FakeClock& clock() { return clock_; }
  const std::string& title() const { return loop_->title(); }

 private:
  FakeClock clock_;
  std::unique_ptr<FrameLoop> loop_;
  int frames_ = 0;
};

// The root that the application handed to the start operation, when linked with the test start.
DescriptionPtr startedRoot();

}  // namespace brindel::testing
