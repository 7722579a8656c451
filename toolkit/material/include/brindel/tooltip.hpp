#pragma once

#include <brindel/description.hpp>
#include <brindel/timers.hpp>
#include <string>

namespace brindel {

// A short message about its child, shown in the overlay after the pointer rests on the child for
// the desktop's hover delay, after a long press, or while the child has keyboard focus with its
// indicator shown; below the child, or above it where there is no room below. Escape hides it,
// wherever the keyboard's focus is. Where the desktop asks for less motion it shows and hides
// without fading.
class Tooltip final : public StatefulDescription {
 public:
  struct Options {
    std::string message{};
    DescriptionPtr child{};
  };
  explicit Tooltip(Options options) : options_(std::move(options)) {}
  const Options& options() const { return options_; }
  std::unique_ptr<State> createState() const override;

  static constexpr Milliseconds afterLongPress{1500};
  static constexpr Milliseconds fadeIn{150};
  static constexpr Milliseconds fadeOut{75};

 private:
  Options options_;
};

}  // namespace brindel
