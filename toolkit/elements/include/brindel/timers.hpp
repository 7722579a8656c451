#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace brindel {

using Milliseconds = std::chrono::milliseconds;

// Where time comes from: the host's monotonic clock in the window, a fake one in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Milliseconds now() const = 0;
};

// One-shot timers on the UI thread. They fire only when the host asks, so an idle program with
// no timer pending has nothing to wake it.
class Timers {
 public:
  using Id = std::uint64_t;

  explicit Timers(const Clock& clock) : clock_(clock) {}

  Id schedule(Milliseconds delay, std::function<void()> action);
  void cancel(Id id);
  std::optional<Milliseconds> untilNext() const;
  void fireDue();
  Milliseconds now() const { return clock_.now(); }

 private:
  struct Pending {
    Milliseconds due;
    std::function<void()> action;
  };
  const Clock& clock_;
  Id nextId_ = 1;
  std::map<Id, Pending> pending_;
};

}  // namespace brindel

namespace brindel {

// Per-frame callbacks for whatever is animating. While any is registered the host keeps
// producing frames; when the last one finishes, the loop goes back to sleeping on input.
class Animations {
 public:
  using Id = std::uint64_t;
  // `tick` runs before each frame with the frame's time; it returns false once it has finished.
  Id add(std::function<bool(Milliseconds now)> tick);
  void remove(Id id);
  bool active() const { return !tickers_.empty(); }
  void tick(Milliseconds now);

  // Frames while animating come this often.
  static constexpr Milliseconds frameInterval{16};

 private:
  Id nextId_ = 1;
  std::map<Id, std::function<bool(Milliseconds)>> tickers_;
};

// A value moving from `from` to `to` over `duration`: eased out, as Material motion mostly is, or
// at a steady rate.
struct Tween {
  enum class Curve { easeOut, linear };
  double from = 0;
  double to = 0;
  Milliseconds start{0};
  Milliseconds duration{0};
  Curve curve = Curve::easeOut;

  double at(Milliseconds now) const;
  bool finishedAt(Milliseconds now) const { return now >= start + duration; }
  // A tween to `target` from wherever this one is at `now`.
  Tween retarget(double target, Milliseconds now, Milliseconds length) const {
    return {at(now), target, now, length, curve};
  }
};

}  // namespace brindel
