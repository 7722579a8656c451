#include <gtest/gtest.h>

#include <brindel/headless.hpp>
#include <brindel/timers.hpp>

using namespace brindel;
using namespace std::chrono_literals;

namespace {

struct TimersTest : ::testing::Test {
  brindel::testing::FakeClock fakeClock;
  Timers timers{fakeClock};
  std::vector<std::string> fired;

  void at(Milliseconds t) {
    fakeClock.set(t);
    timers.fireDue();
  }
};

TEST_F(TimersTest, FireWhenDueInOrderOfScheduling) {
  timers.schedule(100ms, [&] { fired.push_back("b"); });
  timers.schedule(50ms, [&] { fired.push_back("a"); });
  EXPECT_EQ(timers.untilNext(), 50ms);
  at(49ms);
  EXPECT_TRUE(fired.empty());
  at(200ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(timers.untilNext(), std::nullopt) << "nothing pending: the host may sleep for good";
}

TEST_F(TimersTest, CancelledTimersNeverFireAndActionsMayScheduleMore) {
  const auto id = timers.schedule(10ms, [&] { fired.push_back("cancelled"); });
  timers.schedule(10ms, [&] {
    fired.push_back("first");
    timers.schedule(10ms, [&] { fired.push_back("second"); });
  });
  timers.cancel(id);
  at(10ms);
  EXPECT_EQ(fired, std::vector<std::string>{"first"}) << "a timer made while firing waits";
  at(20ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TimersTest, ClockGoingBackwardsFiresNothingEarly) {
  fakeClock.set(1000ms);
  timers.schedule(100ms, [&] { fired.push_back("x"); });
  at(500ms);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(timers.untilNext(), 600ms);
  at(1100ms);
  EXPECT_EQ(fired.size(), 1u);
}

}  // namespace
