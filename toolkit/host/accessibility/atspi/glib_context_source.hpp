#pragma once

#include <glib.h>

#include <vector>

#include "wait/event_wait.hpp"

namespace brindel::sdl {

// GLib's default main context, serviced on the UI thread from the host's wait: what an
// accessibility bridge's D-Bus connections need to be heard. Its descriptors join the window's
// in the one sleep, so an idle program still wakes only for something to do.
class GlibContextSource final : public WaitSource {
 public:
  GlibContextSource();
  ~GlibContextSource();
  GlibContextSource(const GlibContextSource&) = delete;
  GlibContextSource& operator=(const GlibContextSource&) = delete;

  void prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) override;
  void dispatch(std::span<const pollfd> fds) override;

 private:
  GMainContext* context_;
  gint priority_ = 0;
  std::vector<GPollFD> polled_;
  bool prepared_ = false;
};

}  // namespace brindel::sdl
