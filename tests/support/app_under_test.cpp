/*
 * Starts the application in tests by running its real main, so that startedRoot() has a root to
 * hand to a headless host. The lookups then find elements in that host's tree either by type or by
 * a tooltip's message.
 */
#include "app_under_test.hpp"

#include <brindel/buttons.hpp>
#include <brindel/tooltip.hpp>

int brindelDemoMain();

namespace brindel::testing {

std::unique_ptr<HeadlessHost> startApplication(Size size, double devicePixelRatio,
                                               const DrawingResources& resources) {
  if (brindelDemoMain() != 0) failProgrammingError("the application's main did not return 0");
  return std::make_unique<HeadlessHost>(startedRoot(), size, devicePixelRatio, resources);
}

Offset buttonCentre(const HeadlessHost& host) {
  const auto buttons = host.findByType<FloatingActionButton>();
  if (buttons.size() != 1) failProgrammingError("expected exactly one floating action button");
  return buttons.front()->globalBounds().centre();
}

std::optional<Rect> findTooltip(const HeadlessHost& host, const std::string& message) {
  for (Element* e : host.findAll([&](const Element& e) {
         const auto* t = dynamic_cast<const Tooltip*>(&e.description());
         return t != nullptr && t->options().message == message;
       })) {
    // Returns the first match, so if two tooltips share a message, only the first one found is
    // reported.
    return e->globalBounds();
  }
  return std::nullopt;
}

}  // namespace brindel::testing
