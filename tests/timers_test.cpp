/*
 * Checks timers and animation tickers against a fake clock and explicit ticks, so no result
 * depends on real time. Timers reads the clock it is built with. The fixture moves time only
 * through at(), which sets that clock and then fires whatever is due. Timer and Ticker are
 * move-only handles whose lifetime rules their entry: destroying or reassigning one cancels or
 * stops it. A handle that outlives its Timers or Animations reports nothing pending or running.
 */
#include <gtest/gtest.h>

#include <brindel/headless.hpp>
#include <brindel/timers.hpp>
#include <type_traits>

using namespace brindel;
using namespace std::chrono_literals;

namespace {

// Compile-time checks that a handle cannot be copied and that moving one cannot throw.
static_assert(!std::is_copy_constructible_v<Timer> && std::is_nothrow_move_constructible_v<Timer>,
              "a timer has one owner, which may hand it on");
static_assert(!std::is_copy_constructible_v<Ticker> &&
              std::is_nothrow_move_constructible_v<Ticker>);

struct TimersTest : ::testing::Test {
  brindel::testing::FakeClock fakeClock;
  Timers timers{fakeClock};
  std::vector<std::string> fired;

  void at(Milliseconds t) {
    fakeClock.set(t);
    timers.fireDue();
  }
  std::function<void()> record(std::string what) {
    // The action captures this, so it must not outlive the fixture.
    return [this, what] { fired.push_back(what); };
  }
};

TEST_F(TimersTest, FireWhenDueInOrderOfScheduling) {
  const Timer b = timers.schedule(100ms, record("b"));
  const Timer a = timers.schedule(50ms, record("a"));
  EXPECT_EQ(timers.untilNext(), 50ms);
  at(49ms);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(a.pending());
  at(200ms);
  // Both fire at 200 ms in the order they were scheduled, b before a, even though a fell due
  // first.
  EXPECT_EQ(fired, (std::vector<std::string>{"b", "a"}));
  EXPECT_FALSE(a.pending()) << "fired, so no longer pending";
  EXPECT_EQ(timers.untilNext(), std::nullopt) << "nothing pending: the host may sleep for good";
}

TEST_F(TimersTest, CancelledTimersNeverFireAndActionsMayScheduleMore) {
  Timer cancelled = timers.schedule(10ms, record("cancelled"));
  Timer second;
  // first's action schedules second while it fires. second is due at 20 ms and is not run in the
  // same pass at 10 ms.
  const Timer first = timers.schedule(10ms, [&] {
    fired.push_back("first");
    second = timers.schedule(10ms, record("second"));
  });
  cancelled.cancel();
  EXPECT_FALSE(cancelled.pending());
  at(10ms);
  EXPECT_EQ(fired, std::vector<std::string>{"first"}) << "a timer made while firing waits";
  at(20ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TimersTest, ADestroyedHandleCancelsItsTimer) {
  { const Timer gone = timers.schedule(10ms, record("gone")); }
  EXPECT_EQ(timers.untilNext(), std::nullopt) << "nothing left to wake the host for";
  at(10ms);
  EXPECT_TRUE(fired.empty());
}

TEST_F(TimersTest, AMovedHandleKeepsItsTimerAndReassigningCancelsTheOldOne) {
  Timer first = timers.schedule(10ms, record("first"));
  Timer moved = std::move(first);
  EXPECT_FALSE(first.pending()) << "the handle moved from is empty";
  EXPECT_TRUE(moved.pending());
  // Assigning a new timer over moved cancels the one first had made, so only the replacement fires
  // at 30 ms.
  moved = timers.schedule(20ms, record("replacement"));
  at(30ms);
  EXPECT_EQ(fired, std::vector<std::string>{"replacement"});
}

TEST_F(TimersTest, AnActionMayDestroyItsOwnHandle) {
  auto owner = std::make_unique<Timer>();
  Timer later;
  *owner = timers.schedule(10ms, [&] {
    owner.reset();
    later.cancel();
    fired.push_back("self");
  });
  later = timers.schedule(10ms, record("later"));
  at(10ms);
  EXPECT_EQ(fired, std::vector<std::string>{"self"});
}

TEST_F(TimersTest, ClockGoingBackwardsFiresNothingEarly) {
  fakeClock.set(1000ms);
  const Timer timer = timers.schedule(100ms, record("x"));
  at(500ms);
  EXPECT_TRUE(fired.empty());
  // The timer was scheduled at 1000 ms for 100 ms on, so it is due at 1100. With the clock set
  // back to 500 it waits 600 ms more rather than firing.
  EXPECT_EQ(timers.untilNext(), 600ms);
  at(1100ms);
  EXPECT_EQ(fired.size(), 1u);
}

// Handles kept by boxes or states may be destroyed after the tree's timers and animations are:
// they must find them gone rather than touch freed memory (the sanitizer build checks this).
TEST(Handles, OutlivingTheirTimersAndAnimationsIsHarmless) {
  brindel::testing::FakeClock clock;
  Timer timer;
  Ticker ticker;
  {
    Timers timers(clock);
    Animations animations;
    timer = timers.schedule(10ms, [] {});
    ticker = animations.add([](Milliseconds) { return true; });
    EXPECT_TRUE(timer.pending());
    EXPECT_TRUE(ticker.running());
  }
  EXPECT_FALSE(timer.pending());
  EXPECT_FALSE(ticker.running());
  timer.cancel();
  ticker.stop();
}

TEST(Handles, ATickerRunsUntilItFinishesOrItsHandleGoes) {
  Animations animations;
  int ticks = 0;
  // finishing returns true at 0 and 16 ms and false at 32, so it ticks three times. dropped adds
  // 100 once before its handle goes, which gives 101 and then 103.
  Ticker finishing = animations.add([&](Milliseconds now) {
    ++ticks;
    return now < Milliseconds{32};
  });
  auto dropped = std::make_unique<Ticker>(animations.add([&](Milliseconds) {
    ticks += 100;
    return true;
  }));
  animations.tick(0ms);
  EXPECT_EQ(ticks, 101);
  dropped.reset();
  animations.tick(16ms);
  animations.tick(32ms);
  EXPECT_EQ(ticks, 103);
  EXPECT_FALSE(finishing.running()) << "it said it had finished";
  EXPECT_FALSE(animations.active()) << "so the host may go back to sleeping on input";
}

TEST(Handles, ATickerMayStopItselfAndStartAnother) {
  Animations animations;
  std::vector<std::string> ran;
  Ticker next;
  // first stops itself and adds next while ticking. Returning true after stop does not keep it
  // running, so over three ticks each runs exactly once.
  Ticker first = animations.add([&](Milliseconds) {
    ran.push_back("first");
    first.stop();
    next = animations.add([&](Milliseconds) {
      ran.push_back("next");
      return false;
    });
    return true;
  });
  animations.tick(0ms);
  animations.tick(16ms);
  animations.tick(32ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "next"}));
}

}  // namespace
