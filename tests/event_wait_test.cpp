// The SDL host's wait, on each way of waiting: on the wakes alone (the dummy and offscreen
// drivers, which bring no input of their own) and on the X connection (under Xvfb). SDL's own
// wait, for Windows and SDL's Wayland driver, is exercised by the Wine and Wayland window tests. A
// sleep that should end early is given a long limit, so that a fault shows as a slow test, not a
// hang.
#include "wait/event_wait.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "sdl/platform.hpp"

namespace brindel::sdl {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr Milliseconds longLimit{5000};
constexpr auto endedEarly = 2s;

struct Way {
  const char* driver;
  bool watchesDescriptors;
};

// A descriptor of its own for the wait to watch, as a bus connection would be.
class PipeSource final : public WaitSource {
 public:
  PipeSource() {
    if (pipe(ends_) != 0) std::abort();
  }
  ~PipeSource() {
    close(ends_[0]);
    close(ends_[1]);
  }
  void write() { (void)!::write(ends_[1], "x", 1); }
  void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) override {
    fds.push_back({ends_[0], POLLIN, 0});
    if (shortens && (!limit || *limit > *shortens)) limit = shortens;
  }
  void dispatch(std::span<const pollfd> fds) override {
    ++dispatched;
    if (fds.size() == 1 && (fds[0].revents & POLLIN) != 0) readable = true;
  }

  std::optional<Milliseconds> shortens;
  int dispatched = 0;
  bool readable = false;

 private:
  int ends_[2] = {-1, -1};
};

class Waits : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, GetParam().driver);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("wait", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    wait_ = makeWait(currentPlatform(), window_);
    // What creating the window brings, so that the sleeps below start from quiet.
    for (int i = 0; i < 5; ++i) {
      wait_->sleep(Milliseconds{20});
      while (wait_->next()) {
      }
    }
  }
  void TearDown() override {
    wait_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // How long a sleep with `limit` took.
  SteadyClock::duration sleep(std::optional<Milliseconds> limit) {
    const auto start = SteadyClock::now();
    wait_->sleep(limit);
    return SteadyClock::now() - start;
  }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<EventWait> wait_;
};

TEST_P(Waits, ALimitEndsTheSleep) {
  const auto slept = sleep(Milliseconds{40});
  EXPECT_GE(slept, 35ms);
  EXPECT_LT(slept, endedEarly);
}

TEST_P(Waits, AWakeFromAnotherThreadEndsTheSleep) {
  std::thread waker([this] {
    std::this_thread::sleep_for(50ms);
    wait_->wake();
  });
  const auto slept = sleep(longLimit);
  waker.join();
  EXPECT_GE(slept, 40ms) << "it ended before the wake";
  EXPECT_LT(slept, endedEarly);
  // A wake leaves nothing that would end the next sleep early.
  while (wait_->next()) {
  }
  EXPECT_GE(sleep(Milliseconds{40}), 35ms);
}

TEST_P(Waits, ASourceEndsTheSleepAndSeesItsDescriptor) {
  PipeSource source;
  if (!GetParam().watchesDescriptors) {
    EXPECT_FALSE(wait_->add(source)) << "a source must learn that it is not watched";
    return;
  }
  ASSERT_TRUE(wait_->add(source));
  std::thread writer([&source] {
    std::this_thread::sleep_for(50ms);
    source.write();
  });
  const auto slept = sleep(longLimit);
  writer.join();
  EXPECT_LT(slept, endedEarly);
  EXPECT_TRUE(source.readable);
  EXPECT_EQ(source.dispatched, 1);
  wait_->remove(source);
}

TEST_P(Waits, ASourceMayShortenTheSleep) {
  PipeSource source;
  if (!GetParam().watchesDescriptors) {
    EXPECT_FALSE(wait_->add(source));
    return;
  }
  ASSERT_TRUE(wait_->add(source));
  source.shortens = Milliseconds{30};
  const auto slept = sleep(std::nullopt);
  EXPECT_LT(slept, endedEarly);
  EXPECT_EQ(source.dispatched, 1) << "a source is dispatched after every sleep, ready or not";
  EXPECT_FALSE(source.readable);
  wait_->remove(source);
}

// The quit flag stays set for the rest of the process, as the program needs, so each signal is
// sent in a process of its own.
TEST_P(Waits, SigtermAndSigintEndTheSleepAndAskToQuit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          QuitSignals quitSignals;
          quitSignals.listenInLoop();
          std::thread sender([signal] {
            std::this_thread::sleep_for(50ms);
            kill(getpid(), signal);
          });
          const auto slept = sleep(longLimit);
          sender.join();
          std::_Exit(QuitSignals::received() && slept < endedEarly ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}

// Before the loop listens (and nothing would come to ask it), a signal ends the process at once.
TEST(QuitSignalsTest, BeforeTheLoopListensASignalEndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          QuitSignals quitSignals;
          // A signal a thread sends itself is handled before kill returns.
          kill(getpid(), signal);
          std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "")
        << "signal " << signal;
  }
}

// An orderly exit that blocks (here, for good: a display server that stopped answering) ends
// once the allowance after the first signal has passed, however often the signal comes again.
TEST(QuitSignalsTest, AnExitThatCannotFinishEndsAfterTheAllowanceWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto before = SteadyClock::now();
  EXPECT_EXIT(
      {
        QuitSignals quitSignals;
        quitSignals.listenInLoop();
        std::thread sender([] {
          for (;;) {
            kill(getpid(), SIGTERM);
            std::this_thread::sleep_for(QuitSignals::exitAllowance / 4);
          }
        });
        sender.detach();
        std::this_thread::sleep_for(longLimit);
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "ending without finishing the exit");
  EXPECT_LT(SteadyClock::now() - before, endedEarly);
}

INSTANTIATE_TEST_SUITE_P(WaysOfWaiting, Waits,
                         ::testing::Values(Way{"dummy", false}, Way{"offscreen", false},
                                           Way{"x11", true}),
                         [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
}  // namespace brindel::sdl
