#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace brindel::sdl {

// When the window manager's resize requests (ResizeSync) are answered: once a frame is shown that
// was drawn after the size the request announced reached the window. Answered sooner, the window
// manager would show the old frame stretched or cut in its new one; never answered, it would
// hold its frame until it gives up on the window. A request that follows one not yet answered
// stands for both, as its serial is the later one.
class ResizeAnswers {
 public:
  void requested(std::uint64_t serial) {
    pending_ = serial;
    resized_ = false;
  }
  void resized() { resized_ = pending_.has_value(); }
  // After a frame is shown: the serial to answer now, if there is one.
  std::optional<std::uint64_t> frameShown() {
    if (!resized_) return std::nullopt;
    resized_ = false;
    return std::exchange(pending_, std::nullopt);
  }

 private:
  std::optional<std::uint64_t> pending_;
  bool resized_ = false;
};

}  // namespace brindel::sdl
