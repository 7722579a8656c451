// The start operation for tests: instead of opening a window it keeps the root, so that a test
// can run the real application's main and then mount what it started in a headless host.
#include <brindel/headless.hpp>
#include <brindel/start.hpp>

namespace brindel {

namespace {

DescriptionPtr& lastStarted() {
  static DescriptionPtr root;
  return root;
}

}  // namespace

void start(DescriptionPtr root) { lastStarted() = std::move(root); }

DescriptionPtr testing::startedRoot() { return lastStarted(); }

}  // namespace brindel
