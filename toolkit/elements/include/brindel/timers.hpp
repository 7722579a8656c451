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
