/*
 * Runs GLib's default main context from the host's wait loop. prepare() appends GLib's descriptors
 * to the shared poll list and tightens the sleep limit. dispatch() hands the poll results back to
 * GLib and runs whatever is ready. Each dispatch needs its own prepare first. The context stays
 * acquired for the object's whole life.
 */
#include "accessibility/atspi/glib_context_source.hpp"

#include <algorithm>

namespace brindel::sdl {

// GPollFD's event bits are poll's on every platform this is built for.
static_assert(G_IO_IN == POLLIN && G_IO_OUT == POLLOUT && G_IO_HUP == POLLHUP);

GlibContextSource::GlibContextSource() : context_(g_main_context_default()) {
  g_main_context_acquire(context_);
}

GlibContextSource::~GlibContextSource() { g_main_context_release(context_); }

void GlibContextSource::prepare(std::vector<pollfd>& fds, std::optional<Milliseconds>& limit) {
  g_main_context_prepare(context_, &priority_);
  prepared_ = true;
  gint timeout = -1;
  int wanted = 0;
  // query returns how many descriptors GLib wants; while that exceeds polled_'s size, grow it and
  // ask again.
  while ((wanted = g_main_context_query(context_, priority_, &timeout, polled_.data(),
                                        static_cast<gint>(polled_.size()))) >
         static_cast<int>(polled_.size())) {
    polled_.resize(static_cast<std::size_t>(wanted));
  }
  polled_.resize(static_cast<std::size_t>(wanted));
  for (const GPollFD& p : polled_) fds.push_back({p.fd, static_cast<short>(p.events), 0});
  // Keeps the shorter wait, e.g. limit 50 ms and timeout 20 ms gives 20; a timeout of -1 leaves
  // the limit untouched.
  if (timeout >= 0) limit = std::min(limit.value_or(Milliseconds{timeout}), Milliseconds{timeout});
}

void GlibContextSource::dispatch(std::span<const pollfd> fds) {
  if (!prepared_) return;
  prepared_ = false;
  for (std::size_t i = 0; i < polled_.size() && i < fds.size(); ++i)
    polled_[i].revents = static_cast<gushort>(fds[i].revents);
  if (g_main_context_check(context_, priority_, polled_.data(), static_cast<gint>(polled_.size())))
    g_main_context_dispatch(context_);
}

}  // namespace brindel::sdl
