#pragma once

#include <brindel/description.hpp>
#include <brindel/timers.hpp>
#include <functional>
#include <string>

namespace brindel {

// The round Material button that floats over a page for its main action. Without a press
// handler it is disabled.
class FloatingActionButton final : public StatefulDescription {
 public:
  struct Options {
    std::string tooltip{};
    std::function<void()> onPressed;
    DescriptionPtr child{};
  };
  explicit FloatingActionButton(Options options) : options_(std::move(options)) {}
  const Options& options() const { return options_; }
  std::unique_ptr<State> createState() const override;

  static constexpr double diameter = 56;
  struct Elevation {
    static constexpr double resting = 6;
    static constexpr double hovered = 8;  // also while focused
    static constexpr double pressed = 12;
  };
  static constexpr Milliseconds elevationChange{100};
  static constexpr Milliseconds rippleGrowth{225};
  static constexpr Milliseconds rippleFade{150};
  static constexpr double rippleOpacity = 0.24;
  static constexpr double hoverOverlay = 0.08;
  static constexpr double focusOverlay = 0.24;

 private:
  Options options_;
};

}  // namespace brindel
