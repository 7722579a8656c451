#pragma once

#include <brindel/description.hpp>
#include <functional>
#include <string>

namespace brindel {

// The round Material button that floats over a page for its main action. Without a press
// handler it is disabled.
class FloatingActionButton final : public ComposedDescription {
 public:
  struct Options {
    std::string tooltip{};
    std::function<void()> onPressed;
    DescriptionPtr child{};
  };
  explicit FloatingActionButton(Options options) : options_(std::move(options)) {}
  const Options& options() const { return options_; }
  DescriptionPtr build(Context& context) const override;

  static constexpr double diameter = 56;
  static constexpr double elevation = 6;

 private:
  Options options_;
};

}  // namespace brindel
