#pragma once

#include <brindel/description.hpp>
#include <string>

namespace brindel {

// Names the window that shows `child`. Hosts read the title declared at the top of the tree
// (FrameLoop::title), so an application only declares it, as it declares everything else.
class WindowTitle final : public ComposedDescription {
 public:
  WindowTitle(std::string title, DescriptionPtr child)
      : title_(std::move(title)), child_(std::move(child)) {}
  const std::string& title() const { return title_; }
  DescriptionPtr build(Context&) const override { return child_; }

 private:
  std::string title_;
  DescriptionPtr child_;
};

}  // namespace brindel
