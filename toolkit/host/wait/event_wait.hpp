#pragma once

#include <brindel/timers.hpp>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#define SDL_MAIN_HANDLED
#include <SDL.h>

#ifndef _WIN32
#include <poll.h>
#endif

namespace brindel::sdl {

#ifndef _WIN32
// Something besides the window that the loop sleeps for and services on the UI thread, in the
// steps a GLib main context or a D-Bus connection takes: before each sleep it adds the
// descriptors it waits on and may shorten the sleep; after it, it sees what they reported.
class WaitSource {
 public:
  virtual void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) = 0;
  // `fds` are the ones `prepare` added, in order, with what poll reported for them.
  virtual void dispatch(std::span<const pollfd> fds) = 0;

 protected:
  ~WaitSource() = default;
};
#endif

// While alive, SIGTERM and SIGINT end the program with status 0 within a second, whatever it is
// doing; made before anything else so that no moment is left uncovered, and ended once the
// orderly exit is done.
//  - Until the loop listens, a signal ends the process at once: nothing made before then needs
//    undoing (the display server frees a departed client's window), and a start-up blocked on a
//    display server or a bus would never come to ask.
//  - Once it listens, a signal asks the loop to end cleanly, as closing the window does. An exit
//    that is not done `exitAllowance` after the signal, blocked on a display server or a bus that
//    stopped answering, ends there with a note on stderr (not on Windows, where no one sends
//    SIGTERM and Ctrl+C reaches only console programs).
class QuitSignals {
 public:
  static constexpr Milliseconds exitAllowance{500};

  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  // From now on the loop hears of signals (received(), and a wake of its EventWait).
  void listenInLoop();
  static bool received();
};

// Where the loop sleeps. A sleep ends for platform input, at its limit, for a registered source,
// for SIGTERM or SIGINT (which ask the program to end), and for a wake from another thread.
class EventWait {
 public:
  virtual ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // With no limit, sleeps until one of the things above happens.
  virtual void sleep(std::optional<Milliseconds> limit) = 0;
  // The next platform event of those that arrived by the end of the last sleep.
  std::optional<SDL_Event> next();
  // Safe from any thread, and the way for another thread to end a sleep: an SDL event pushed from
  // one would not end a sleep on the X connection.
  void wake();

#ifndef _WIN32
  // False where this way of waiting cannot watch descriptors; the source must then find another.
  virtual bool add(WaitSource& source) = 0;
  virtual void remove(WaitSource& source) = 0;
#endif

 protected:
  EventWait();
  // The descriptor a wake or a signal makes readable.
  int wakeDescriptor() const;
  // Reads what wakes and signals wrote, so that the descriptor blocks again.
  void drainWakes() const;

 private:
  struct Wakes;
  std::unique_ptr<Wakes> wakes_;
};

#ifndef _WIN32
// A wait that sleeps in poll on the display's connection, the wakes and the sources' descriptors
// together (the X11 and Wayland waits).
class DescriptorWait : public EventWait {
 public:
  bool add(WaitSource& source) override;
  void remove(WaitSource& source) override;

 protected:
  // Polls `display` beside the wakes and what the sources add, for `limit` or less as they ask,
  // and reads the wakes; returns what poll reported for `display`.
  short pollWith(pollfd display, std::optional<Milliseconds> limit);
  // After the platform's events are read: each source sees what poll reported for its own.
  void dispatchSources();

 private:
  std::vector<WaitSource*> sources_;
  std::vector<pollfd> fds_;
  // Where each source's descriptors begin in fds_.
  std::vector<std::size_t> firsts_;
};
#endif

// SDL's own wait, for drivers the host knows no descriptor of: it sleeps in SDL, and watches no
// sources.
std::unique_ptr<EventWait> sdlWait();

// For SDL's dummy and offscreen drivers, which bring no input: sleeps on the wakes alone.
std::unique_ptr<EventWait> quietDriverWait(SDL_Window* window);

}  // namespace brindel::sdl
