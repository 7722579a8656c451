#pragma once

#include <X11/Xlib.h>

#include "wait/event_wait.hpp"

namespace brindel::sdl {

// A part that follows what the X server tells it (a property, a selection's owner) on a
// connection of its own, so that SDL's choice of events on the same windows stays SDL's; its
// events are read on the UI thread as a source of the host's wait.
class X11OwnConnection : public WaitSource {
 public:
  X11OwnConnection();
  virtual ~X11OwnConnection();
  X11OwnConnection(const X11OwnConnection&) = delete;
  X11OwnConnection& operator=(const X11OwnConnection&) = delete;

  void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) override;
  void dispatch(std::span<const pollfd> fds) override;

 protected:
  // None where no display could be opened: the part then says what it says without one.
  Display* display() const { return display_; }
  // Each event in turn; true when it changed what the part follows.
  virtual bool follow(const XEvent& event) = 0;
  // Once after the events that changed something.
  virtual void changed() = 0;

 private:
  Display* display_;
};

}  // namespace brindel::sdl
