// The SDL host's wait, on each way of waiting: on the wakes alone (the dummy and offscreen
// drivers, which bring no input of their own), on the X connection (under Xvfb) and on the
// Wayland compositor's (beside weston: the cases named wayland, which ctest runs apart). SDL's own
// wait, for Windows, is exercised by the Wine window tests. A sleep that should end early is
// given a long limit, so that a fault shows as a slow test, not a hang.
#include "wait/event_wait.hpp"

#include <gtest/gtest.h>
// After gtest, whose names X11's macros (None) would otherwise take.
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "sdl/platform.hpp"
#include "wayland/wayland_shm.hpp"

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

// A window on `driver` and the wait that suits it.
template <class Test>
class WaitOn : public Test {
 protected:
  void startOn(const char* driver, SDL_WindowFlags shown) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("wait", 0, 0, 64, 64, shown);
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

class Waits : public WaitOn<::testing::TestWithParam<Way>> {
 protected:
  void SetUp() override { startOn(GetParam().driver, SDL_WINDOW_HIDDEN); }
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

// The wait on the Wayland compositor's connection, where what SDL 2.26.5 does in its pump is
// relied on (toolkit/host/wayland/wayland_display_wait.cpp), with a window the compositor shows.
class WaylandDisplayWait : public WaitOn<::testing::Test> {
 protected:
  void SetUp() override {
    startOn("wayland", SDL_WINDOW_SHOWN);
    if (HasFatalFailure()) return;
    const std::optional<SDL_SysWMinfo> info = waylandInfo();
    ASSERT_TRUE(info) << "the window is not on Wayland";
    display_ = info->info.wl.display;
    showBuffer(info->info.wl.surface);
  }
  // Before SDL closes the connection they live on.
  void TearDown() override {
    if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    WaitOn::TearDown();
  }

  std::optional<SDL_SysWMinfo> waylandInfo() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
      return std::nullopt;
    return info;
  }

  // A compositor maps, and gives the keyboard to, only a surface with a buffer: a white one of
  // the window's size, on a queue of the test's own.
  void showBuffer(wl_surface* surface) {
    constexpr int side = 64;
    constexpr int stride = side * 4;
    queue_ = wl_display_create_queue(display_);
    shm_ = bindShm(display_, queue_);
    ASSERT_NE(shm_, nullptr);
    const int memory = memfd_create("wait-test", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(ftruncate(memory, stride * side), 0);
    void* pixels = mmap(nullptr, stride * side, PROT_WRITE, MAP_SHARED, memory, 0);
    ASSERT_NE(pixels, MAP_FAILED);
    std::memset(pixels, 0xff, stride * side);
    munmap(pixels, stride * side);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, memory, stride * side);
    buffer_ = wl_shm_pool_create_buffer(pool, 0, side, side, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(memory);
    wl_surface_attach(surface, buffer_, 0, 0);
    wl_surface_damage(surface, 0, 0, side, side);
    wl_surface_commit(surface);
    wl_display_flush(display_);
  }

  wl_display* display_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_buffer* buffer_ = nullptr;
};

// Events read off the connection into the default queue by another reader (the presenter waiting
// for a buffer, a roundtrip on a queue of its own) are no longer on the socket, and poll cannot
// see them: the sleep must end at once, and SDL's pump dispatch them.
TEST_F(WaylandDisplayWait, EventsAlreadyReadEndTheSleepAndAreDispatched) {
  // What showing the window brings (configures, focus), so that nothing else ends the sleep.
  for (int i = 0; i < 5; ++i) {
    wait_->sleep(Milliseconds{100});
    while (wait_->next()) {
    }
  }
  bool done = false;
  static constexpr wl_callback_listener heard{
      [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback* onDefaultQueue = wl_display_sync(display_);
  wl_callback_add_listener(onDefaultQueue, &heard, &done);
  // The compositor answers in order, so its answer to the first sync is read before this one's.
  ASSERT_GE(wl_display_roundtrip_queue(display_, queue_), 0);
  ASSERT_FALSE(done) << "the default queue was dispatched too early for this test to mean much";
  const auto slept = sleep(longLimit);
  EXPECT_LT(slept, endedEarly);
  EXPECT_TRUE(done) << "the event read into the default queue was not dispatched";
  wl_callback_destroy(onDefaultQueue);
}

// SDL makes a held key's repeats itself, in its pump and on its own clock; the compositor sends
// nothing between the press and the release, and a pump that comes late sends every repeat due by
// then at once. Weston repeats 40 times a second after 400 ms.
TEST_F(WaylandDisplayWait, AHeldKeyRepeats) {
  const char* westonWindow = std::getenv("BRINDEL_WESTON_WINDOW");
  ASSERT_NE(westonWindow, nullptr)
      << "run by tests/e2e/with_weston.sh, which names weston's window";
  const auto until = [this](auto&& condition, SteadyClock::duration within) {
    const auto end = SteadyClock::now() + within;
    while (!condition() && SteadyClock::now() < end) {
      wait_->sleep(Milliseconds{50});
    }
    return condition();
  };
  ASSERT_TRUE(until([this] { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; },
                    endedEarly * 2))
      << "the compositor gave the window no keyboard";
  while (wait_->next()) {
  }
  ASSERT_EQ(std::system(("xdotool keydown --window " + std::string(westonWindow) + " a").c_str()),
            0);
  int presses = 0;
  int repeats = 0;
  int sleepsThatRepeated = 0;
  const auto end = SteadyClock::now() + 1500ms;
  for (auto now = SteadyClock::now(); now < end; now = SteadyClock::now()) {
    wait_->sleep(std::chrono::ceil<Milliseconds>(end - now));
    const int before = repeats;
    while (const std::optional<SDL_Event> event = wait_->next()) {
      if (event->type != SDL_KEYDOWN || event->key.keysym.sym != SDLK_a) continue;
      ++(event->key.repeat != 0 ? repeats : presses);
    }
    if (repeats > before) ++sleepsThatRepeated;
  }
  ASSERT_EQ(std::system(("xdotool keyup --window " + std::string(westonWindow) + " a").c_str()), 0);
  EXPECT_EQ(presses, 1);
  // 44 are due in the 1.1 s after the delay, each in a sleep of its own; a loaded machine may
  // pump late, never that late.
  EXPECT_GE(repeats, 10);
  EXPECT_GE(sleepsThatRepeated, 5) << "the repeats came in a burst, not while the key was held";
}

INSTANTIATE_TEST_SUITE_P(WaysOfWaiting, Waits,
                         ::testing::Values(Way{"dummy", false}, Way{"offscreen", false},
                                           Way{"x11", true}, Way{"wayland", true}),
                         [](const auto& info) { return std::string(info.param.driver); });

}  // namespace
}  // namespace brindel::sdl
