#include "wait/event_wait.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "sdl/sdl_window.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace brindel::sdl {

namespace {

// What a signal handler may touch: lock-free atomics, a descriptor to write to, a timer and
// std::_Exit.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<bool> loopListening{false};
std::atomic<bool> quitSignalled{false};
std::atomic<int> signalWakeDescriptor{-1};

void writeWake(int descriptor) {
  const char byte = 1;
  // A full pipe already holds a wake; nothing is lost by dropping this one.
#ifdef _WIN32
  (void)_write(descriptor, &byte, 1);
#else
  (void)!write(descriptor, &byte, 1);
#endif
}

constexpr int quitSignals[] = {SIGTERM, SIGINT};

#ifndef _WIN32
// Armed by the first quit signal, never pushed back by later ones.
timer_t exitDeadline;

extern "C" void onExitOverdue(int) {
  static constexpr char note[] = BRINDEL_PROGRAM_NAME
      ": ending without finishing the exit: the display server or a bus stopped "
      "answering\n";
  (void)!write(STDERR_FILENO, note, sizeof note - 1);
  std::_Exit(0);
}

void startExitDeadline() {
  using namespace std::chrono;
  const auto allowance = duration_cast<nanoseconds>(QuitSignals::exitAllowance);
  itimerspec once{};
  once.it_value.tv_sec = static_cast<time_t>(duration_cast<seconds>(allowance).count());
  once.it_value.tv_nsec = static_cast<long>((allowance % seconds{1}).count());
  timer_settime(exitDeadline, 0, &once, nullptr);
}
#endif

extern "C" void onQuitSignal(int) {
  if (!loopListening.load()) std::_Exit(0);
#ifdef _WIN32
  quitSignalled.store(true);
#else
  if (!quitSignalled.exchange(true)) startExitDeadline();
#endif
  const int descriptor = signalWakeDescriptor.load();
  if (descriptor >= 0) writeWake(descriptor);
}

}  // namespace

#ifdef _WIN32
QuitSignals::QuitSignals() {
  loopListening.store(false);
  for (int s : quitSignals) std::signal(s, onQuitSignal);
}
QuitSignals::~QuitSignals() {
  for (int s : quitSignals) std::signal(s, SIG_DFL);
}
#else
QuitSignals::QuitSignals() {
  loopListening.store(false);
  struct sigaction overdue {};
  overdue.sa_handler = onExitOverdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, nullptr);
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = SIGALRM;
  if (timer_create(CLOCK_MONOTONIC, &expiry, &exitDeadline) != 0)
    exitWithError(std::string("cannot make the timer that bounds the exit: ") +
                  std::strerror(errno));
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : quitSignals) sigaction(s, &action, nullptr);
}
// SIGALRM keeps its handler: a deadline that expired just now still ends the process with 0.
QuitSignals::~QuitSignals() {
  for (int s : quitSignals) std::signal(s, SIG_DFL);
  timer_delete(exitDeadline);
}
#endif

void QuitSignals::listenInLoop() { loopListening.store(true); }

bool QuitSignals::received() { return quitSignalled.load(); }

// A pipe that wakes and signals write a byte into. Neither end blocks where that can be asked
// (not on Windows): the writer must not, and the reader drains it.
struct EventWait::Wakes {
  int read = -1;
  int write = -1;

  Wakes() {
    int ends[2] = {-1, -1};
#ifdef _WIN32
    if (_pipe(ends, 256, _O_BINARY) != 0) exitWithWaitError();
#else
    if (pipe(ends) != 0) exitWithWaitError();
    for (int end : ends) {
      fcntl(end, F_SETFD, FD_CLOEXEC);
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    }
#endif
    read = ends[0];
    write = ends[1];
    signalWakeDescriptor.store(write);
  }
  ~Wakes() {
    signalWakeDescriptor.store(-1);
#ifdef _WIN32
    _close(read);
    _close(write);
#else
    close(read);
    close(write);
#endif
  }
  [[noreturn]] static void exitWithWaitError();
};

EventWait::EventWait() : wakes_(std::make_unique<Wakes>()) {}
EventWait::~EventWait() = default;

std::optional<SDL_Event> EventWait::next() {
  SDL_Event event;
  return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0
             ? std::optional(event)
             : std::nullopt;
}

void EventWait::wake() { writeWake(wakes_->write); }

int EventWait::wakeDescriptor() const { return wakes_->read; }

void EventWait::drainWakes() const {
#ifndef _WIN32
  char bytes[64];
  while (::read(wakes_->read, bytes, sizeof bytes) > 0) {
  }
#endif
}

#ifndef _WIN32
bool DescriptorWait::add(WaitSource& source) {
  sources_.push_back(&source);
  return true;
}

void DescriptorWait::remove(WaitSource& source) { std::erase(sources_, &source); }

short DescriptorWait::pollWith(pollfd display, std::optional<Milliseconds> limit) {
  fds_.clear();
  fds_.push_back({wakeDescriptor(), POLLIN, 0});
  fds_.push_back(display);
  firsts_.clear();
  for (WaitSource* source : sources_) {
    firsts_.push_back(fds_.size());
    source->prepare(fds_, limit);
  }
  const int timeout = limit ? static_cast<int>(std::max<long long>(0, limit->count())) : -1;
  // A wait that ran out, or was cut short by a signal, leaves every revents at 0.
  poll(fds_.data(), fds_.size(), timeout);
  if (fds_[0].revents != 0) drainWakes();
  return fds_[1].revents;
}

void DescriptorWait::dispatchSources() {
  for (std::size_t i = 0; i < sources_.size() && i < firsts_.size(); ++i) {
    const std::size_t end = i + 1 < firsts_.size() ? firsts_[i + 1] : fds_.size();
    sources_[i]->dispatch(std::span(fds_).subspan(firsts_[i], end - firsts_[i]));
  }
}
#endif

namespace {

// SDL's own wait, where the host knows no descriptor for the display: Windows, and SDL's drivers
// other than X11, Wayland, dummy and offscreen. A thread reads the wakes and turns each into an SDL
// event, which ends SDL's wait. Sources are not watched here: on Windows, what a source would bring
// (a screen reader's requests) comes as window messages, which SDL's wait dispatches.
class SdlWait final : public EventWait {
 public:
  SdlWait() : wakeEvent_(SDL_RegisterEvents(1)), reader_([this] { forwardWakes(); }) {}
  ~SdlWait() override {
    stopping_ = true;
    wake();
    reader_.join();
  }

  void sleep(std::optional<Milliseconds> limit) override {
    if (limit && limit->count() <= 0) {
      SDL_PumpEvents();
      return;
    }
    if (limit) {
      SDL_WaitEventTimeout(nullptr, static_cast<int>(limit->count()));
    } else {
      SDL_WaitEvent(nullptr);
    }
  }
#ifndef _WIN32
  bool add(WaitSource&) override { return false; }
  void remove(WaitSource&) override {}
#endif

 private:
  void forwardWakes() {
    char bytes[64];
    for (;;) {
#ifdef _WIN32
      const int got = _read(wakeDescriptor(), bytes, sizeof bytes);
#else
      pollfd wakes{wakeDescriptor(), POLLIN, 0};
      if (poll(&wakes, 1, -1) < 0) continue;
      const auto got = ::read(wakeDescriptor(), bytes, sizeof bytes);
      if (got < 0 && errno == EAGAIN) continue;
#endif
      if (stopping_ || got <= 0) return;
      SDL_Event event{};
      event.type = wakeEvent_;
      SDL_PushEvent(&event);
    }
  }

  Uint32 wakeEvent_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

#ifndef _WIN32
// SDL's dummy and offscreen drivers bring no input of their own, and SDL 2.26.5 has no way to
// wait for them: SDL_WaitEventTimeout, finding no WaitEventTimeout in the driver, pumps and sleeps
// a millisecond in turn (src/events/SDL_events.c), some 850 wake-ups a second while idle. Only a
// wake, a signal or the limit can end a sleep there, so the host sleeps on the wakes itself;
// tests/e2e/unusual_setups_test.sh counts the idle program's wake-ups under both drivers.
class QuietDriverWait final : public EventWait {
 public:
  void sleep(std::optional<Milliseconds> limit) override {
    // Creating the window, for one, queues events without any input.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) limit = Milliseconds{0};
    pollfd wakes{wakeDescriptor(), POLLIN, 0};
    const int timeout = limit ? static_cast<int>(std::max<long long>(0, limit->count())) : -1;
    if (poll(&wakes, 1, timeout) > 0) drainWakes();
    SDL_PumpEvents();
  }
  // As in SDL's own wait: the sources there are (X11's desktop scale, the screen reader bridge's
  // bus) have no use without a display.
  bool add(WaitSource&) override { return false; }
  void remove(WaitSource&) override {}
};
#endif

}  // namespace

void EventWait::Wakes::exitWithWaitError() {
  exitWithError(std::string("cannot make the event loop's wake-up pipe: ") + std::strerror(errno));
}

std::unique_ptr<EventWait> sdlWait() { return std::make_unique<SdlWait>(); }

#ifndef _WIN32
std::unique_ptr<EventWait> quietDriverWait(SDL_Window*) {
  return std::make_unique<QuietDriverWait>();
}
#else
std::unique_ptr<EventWait> quietDriverWait(SDL_Window*) { return sdlWait(); }
#endif

}  // namespace brindel::sdl
