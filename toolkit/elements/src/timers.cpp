#include <algorithm>
#include <brindel/timers.hpp>
#include <vector>

namespace brindel {

Timer Timers::schedule(Milliseconds delay, std::function<void()> action) {
  const Milliseconds due = clock_.now() + std::max(delay, Milliseconds{0});
  return Timer(pending_, pending_->add({due, std::move(action)}));
}

std::optional<Milliseconds> Timers::untilNext() const {
  if (pending_->entries.empty()) return std::nullopt;
  Milliseconds earliest = Milliseconds::max();
  for (const auto& [id, timer] : pending_->entries) earliest = std::min(earliest, timer.due);
  return std::max(Milliseconds{0}, earliest - clock_.now());
}

void Timers::fireDue() {
  const Milliseconds now = clock_.now();
  std::vector<std::uint64_t> due;
  for (const auto& [id, timer] : pending_->entries) {
    if (timer.due <= now) due.push_back(id);
  }
  // In the order they were scheduled; an action may cancel or schedule others as it runs, and
  // may destroy what holds this Timers, so the registry is kept alive until the loop ends.
  const std::shared_ptr<detail::Registry<detail::PendingTimer>> pending = pending_;
  for (std::uint64_t id : due) {
    auto found = pending->entries.find(id);
    if (found == pending->entries.end()) continue;
    std::function<void()> action = std::move(found->second.action);
    pending->entries.erase(found);
    action();
  }
}

}  // namespace brindel

namespace brindel {

Ticker Animations::add(detail::TickFunction tick) {
  return Ticker(tickers_, tickers_->add(std::move(tick)));
}

void Animations::tick(Milliseconds now) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, ticker] : tickers_->entries) ids.push_back(id);
  // A ticker may add or stop tickers as it runs, itself among them.
  const std::shared_ptr<detail::Registry<detail::TickFunction>> tickers = tickers_;
  for (std::uint64_t id : ids) {
    auto found = tickers->entries.find(id);
    if (found == tickers->entries.end()) continue;
    const detail::TickFunction ticker = found->second;
    if (!ticker(now)) tickers->entries.erase(id);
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
