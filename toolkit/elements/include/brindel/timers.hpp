#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace brindel {

using Milliseconds = std::chrono::milliseconds;

// Where time comes from: the host's monotonic clock in the window, a fake one in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Milliseconds now() const = 0;
};

namespace detail {

// Entries by id, which handles point at weakly: a handle that outlives its timers or animations
// finds them gone instead of touching freed memory.
template <class Entry>
struct Registry {
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, Entry> entries;

  std::uint64_t add(Entry entry) {
    entries.emplace(nextId, std::move(entry));
    return nextId++;
  }
};

// Owns one entry of a registry: destroying or reassigning the handle takes the entry out.
template <class Entry>
class Handle {
 public:
  Handle() = default;
  Handle(Handle&& other) noexcept
      : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      release();
      registry_ = std::move(other.registry_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~Handle() { release(); }

 protected:
  Handle(const std::shared_ptr<Registry<Entry>>& registry, std::uint64_t id)
      : registry_(registry), id_(id) {}
  void release() {
    if (const auto registry = registry_.lock()) registry->entries.erase(id_);
    registry_.reset();
    id_ = 0;
  }
  bool registered() const {
    const auto registry = registry_.lock();
    return registry && registry->entries.contains(id_);
  }

 private:
  std::weak_ptr<Registry<Entry>> registry_;
  std::uint64_t id_ = 0;
};

struct PendingTimer {
  Milliseconds due;
  std::function<void()> action;
};

using TickFunction = std::function<bool(Milliseconds now)>;

}  // namespace detail

class Timers;
class Animations;

// A scheduled timer. It fires at most once, and never once its handle is gone: keep the handle in
// whatever the action touches, and cleaning up is done when that goes.
class Timer final : public detail::Handle<detail::PendingTimer> {
 public:
  Timer() = default;
  void cancel() { release(); }
  // Scheduled and not fired (nor cancelled) yet.
  bool pending() const { return registered(); }

 private:
  friend class Timers;
  using Handle::Handle;
};

// A per-frame callback of Animations, stopped when its handle is gone.
class Ticker final : public detail::Handle<detail::TickFunction> {
 public:
  Ticker() = default;
  void stop() { release(); }
  // Registered and not finished yet.
  bool running() const { return registered(); }

 private:
  friend class Animations;
  using Handle::Handle;
};

// One-shot timers on the UI thread. They fire only when the host asks, so an idle program with
// no timer pending has nothing to wake it.
class Timers {
 public:
  explicit Timers(const Clock& clock) : clock_(clock) {}

  [[nodiscard("the timer is cancelled as soon as its handle is destroyed")]] Timer schedule(
      Milliseconds delay, std::function<void()> action);
  std::optional<Milliseconds> untilNext() const;
  void fireDue();
  Milliseconds now() const { return clock_.now(); }

 private:
  const Clock& clock_;
  std::shared_ptr<detail::Registry<detail::PendingTimer>> pending_ =
      std::make_shared<detail::Registry<detail::PendingTimer>>();
};

}  // namespace brindel

namespace brindel {

// Per-frame callbacks for whatever is animating. While any is registered the host keeps
// producing frames; when the last one finishes, the loop goes back to sleeping on input.
class Animations {
 public:
  // `tick` runs before each frame with the frame's time; it returns false once it has finished.
  [[nodiscard("the ticker stops as soon as its handle is destroyed")]] Ticker add(
      detail::TickFunction tick);
  bool active() const { return !tickers_->entries.empty(); }
  void tick(Milliseconds now);

  // Frames while animating come this often.
  static constexpr Milliseconds frameInterval{16};

 private:
  std::shared_ptr<detail::Registry<detail::TickFunction>> tickers_ =
      std::make_shared<detail::Registry<detail::TickFunction>>();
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
