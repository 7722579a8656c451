#pragma once

#include <brindel/scene.hpp>
#include <optional>
#include <span>

namespace brindel {

// A rendered frame for a host to show: the image and the window rectangles (logical px) that
// changed since the frame before; the rest of the window is as it was.
struct Frame {
  const Image& image;
  std::span<const Rect> damage;
  double devicePixelRatio;
};

// What a host drives, and the one order it drives it in. Each turn of a host's loop:
//  1. sleeps until platform input arrives or `sleepLimit()` runs out (nullopt: no limit);
//  2. passes on every input that is queued by then (resize, dispatch, exposed);
//  3. asks for `frameIfDue()` and, when there is one, shows its damage; then shows `cursor()`
//     and `title()`.
// The pacing is the toolkit's: input and timers show at once, in the next frame; while something
// animates, frames come once a frame interval after the last, so a frame shown early for input
// does not bring a second one soon after it.
class FrameLoop {
 public:
  FrameLoop(DescriptionPtr root, std::unique_ptr<TextEngine> text, const Clock& clock,
            Size logicalSize, double devicePixelRatio);

  void resize(Size logicalSize, double devicePixelRatio) {
    scene_.resize(logicalSize, devicePixelRatio);
  }
  void dispatch(const PointerEvent& event) { scene_.dispatch(event); }
  void dispatch(const KeyEvent& event) { scene_.dispatch(event); }
  // The platform lost the window's pixels: the next frame covers all of it.
  void exposed() { exposed_ = true; }

  std::optional<Milliseconds> sleepLimit() const;
  // Fires the timers that are due, then renders a frame if one is due now.
  std::optional<Frame> frameIfDue();

  Cursor cursor() const { return scene_.cursor(); }
  const std::string& title() const { return scene_.title(); }
  Scene& scene() { return scene_; }
  const Scene& scene() const { return scene_; }

 private:
  std::optional<Milliseconds> untilAnimationFrame() const;

  const Clock& clock_;
  Scene scene_;
  bool exposed_ = true;
  std::optional<Milliseconds> lastFrame_;
  Rect everything_;
};

}  // namespace brindel
