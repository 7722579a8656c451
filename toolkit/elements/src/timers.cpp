#include <algorithm>
#include <brindel/timers.hpp>
#include <vector>

namespace brindel {

Timers::Id Timers::schedule(Milliseconds delay, std::function<void()> action) {
  const Id id = nextId_++;
  pending_.emplace(id, Pending{clock_.now() + std::max(delay, Milliseconds{0}), std::move(action)});
  return id;
}

void Timers::cancel(Id id) { pending_.erase(id); }

std::optional<Milliseconds> Timers::untilNext() const {
  if (pending_.empty()) return std::nullopt;
  Milliseconds earliest = Milliseconds::max();
  for (const auto& [id, timer] : pending_) earliest = std::min(earliest, timer.due);
  return std::max(Milliseconds{0}, earliest - clock_.now());
}

void Timers::fireDue() {
  const Milliseconds now = clock_.now();
  std::vector<Id> due;
  for (const auto& [id, timer] : pending_) {
    if (timer.due <= now) due.push_back(id);
  }
  // In the order they were scheduled; an action may cancel or schedule others as it runs.
  for (Id id : due) {
    auto found = pending_.find(id);
    if (found == pending_.end()) continue;
    std::function<void()> action = std::move(found->second.action);
    pending_.erase(found);
    action();
  }
}

}  // namespace brindel

namespace brindel {

Animations::Id Animations::add(std::function<bool(Milliseconds)> tick) {
  const Id id = nextId_++;
  tickers_.emplace(id, std::move(tick));
  return id;
}

void Animations::remove(Id id) { tickers_.erase(id); }

void Animations::tick(Milliseconds now) {
  std::vector<Id> ids;
  for (const auto& [id, ticker] : tickers_) ids.push_back(id);
  // A ticker may add or remove tickers as it runs.
  for (Id id : ids) {
    auto found = tickers_.find(id);
    if (found == tickers_.end()) continue;
    std::function<bool(Milliseconds)> ticker = found->second;
    if (!ticker(now)) tickers_.erase(id);
  }
}

double Tween::at(Milliseconds now) const {
  if (duration.count() <= 0 || now >= start + duration) return to;
  if (now <= start) return from;
  const double t =
      static_cast<double>((now - start).count()) / static_cast<double>(duration.count());
  const double eased = curve == Curve::linear ? t : 1 - (1 - t) * (1 - t) * (1 - t);
  return from + (to - from) * eased;
}

}  // namespace brindel
