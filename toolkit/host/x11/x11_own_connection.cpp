#include "x11/x11_own_connection.hpp"

namespace brindel::sdl {

X11OwnConnection::X11OwnConnection() : display_(XOpenDisplay(nullptr)) {}

X11OwnConnection::~X11OwnConnection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void X11OwnConnection::prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) {
  XFlush(display_);
  // Events that came in with a reply the part waited for are held by Xlib, where poll cannot see
  // them; they are read at once.
  if (XEventsQueued(display_, QueuedAlready) > 0) limit = Milliseconds{0};
  fds.push_back({ConnectionNumber(display_), POLLIN, 0});
}

void X11OwnConnection::dispatch(std::span<const pollfd>) {
  bool changes = false;
  // XPending reads what the server sent without waiting for more.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    changes |= follow(event);
  }
  if (changes) changed();
}

}  // namespace brindel::sdl
