#pragma once

#include "wait/event_wait.hpp"

#ifdef BRINDEL_X11
#include <X11/Xlib.h>

#include <utility>

namespace brindel::sdl {

// The desktop's scale on X11: Xft.dpi from the root window's resources, which desktops set for
// every toolkit (96 dots per inch is 100%; 144 is 150%). It watches the resources on a connection
// of its own, so that SDL's choice of events on the root window stays SDL's.
class X11DesktopScale final : public WaitSource {
 public:
  X11DesktopScale();
  ~X11DesktopScale();
  X11DesktopScale(const X11DesktopScale&) = delete;
  X11DesktopScale& operator=(const X11DesktopScale&) = delete;

  double scale() const { return scale_; }
  // Whether the scale changed since the last call.
  bool takeChange() { return std::exchange(changed_, false); }

  void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) override;
  void dispatch(std::span<const pollfd> fds) override;

 private:
  double read() const;

  Display* display_ = nullptr;
  double scale_ = 1;
  bool changed_ = false;
};

}  // namespace brindel::sdl
#endif
