#include <algorithm>
#include <brindel/frame_loop.hpp>

namespace brindel {

FrameLoop::FrameLoop(DescriptionPtr root, std::unique_ptr<TextEngine> text, const Clock& clock,
                     Size logicalSize, double devicePixelRatio)
    : clock_(clock),
      scene_(std::move(root), std::move(text), clock, logicalSize, devicePixelRatio) {}

std::optional<Milliseconds> FrameLoop::untilAnimationFrame() const {
  if (!scene_.animating()) return std::nullopt;
  if (!lastFrame_) return Milliseconds{0};
  return std::max(Milliseconds{0}, *lastFrame_ + Animations::frameInterval - clock_.now());
}

std::optional<Milliseconds> FrameLoop::sleepLimit() const {
  if (exposed_ || scene_.needsFrame()) return Milliseconds{0};
  const std::optional<Milliseconds> timer = scene_.untilNextTimer();
  const std::optional<Milliseconds> frame = untilAnimationFrame();
  if (timer && frame) return std::min(*timer, *frame);
  return timer ? timer : frame;
}

std::optional<Frame> FrameLoop::frameIfDue() {
  scene_.fireDueTimers();
  const std::optional<Milliseconds> animation = untilAnimationFrame();
  const bool due = scene_.needsFrame() || (animation && *animation == Milliseconds{0});
  if (!due && !exposed_) return std::nullopt;
  const Image& image = due ? scene_.renderFrame() : scene_.lastFrame();
  if (due) lastFrame_ = clock_.now();
  std::span<const Rect> damage = due ? std::span(scene_.lastDamage()) : std::span<const Rect>{};
  if (exposed_) {
    everything_ = Rect::at({}, scene_.logicalSize());
    damage = {&everything_, 1};
    exposed_ = false;
  }
  return Frame{image, damage, scene_.devicePixelRatio()};
}

}  // namespace brindel
