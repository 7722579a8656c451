#pragma once

#include <brindel/description.hpp>

namespace brindel {

// Opens the application's window with `root` as its content and runs the event loop until the
// window is closed; then returns. Which host runs it is chosen at link time.
void start(DescriptionPtr root);

}  // namespace brindel
