#pragma once

#include <brindel/description.hpp>

namespace brindel {

// The layout of a Material screen: the top app bar across the top, the body in the rest, and a
// floating action button over the body at the bottom end, 16 px in from both edges.
class Page final : public ComposedDescription {
 public:
  struct Options {
    DescriptionPtr topAppBar{};
    DescriptionPtr body{};
    DescriptionPtr floatingActionButton{};
  };
  explicit Page(Options options) : options_(std::move(options)) {}
  DescriptionPtr build(Context& context) const override;

 private:
  Options options_;
};

// The bar at the top of a page, in the primary colour, with its title at the start. A title
// that inherits its style stays on one line and ends in an ellipsis when it does not fit.
class TopAppBar final : public ComposedDescription {
 public:
  struct Options {
    DescriptionPtr title{};
  };
  explicit TopAppBar(Options options) : options_(std::move(options)) {}
  DescriptionPtr build(Context& context) const override;

  static constexpr double height = 64;

 private:
  Options options_;
};

}  // namespace brindel
