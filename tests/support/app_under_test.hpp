#pragma once

#include <brindel/headless.hpp>
#include <memory>
#include <optional>
#include <string>

namespace brindel::testing {

// Runs the application's real main (compiled into the test as brindelDemoMain) and mounts the
// root it started in a headless host.
std::unique_ptr<HeadlessHost> startApplication(Size size = firstWindowSize,
                                               double devicePixelRatio = 1,
                                               const DrawingResources& resources = {});

// The centre of the floating action button, where a user clicks it.
Offset buttonCentre(const HeadlessHost& host);

// Where the child of the tooltip with `message` is.
std::optional<Rect> findTooltip(const HeadlessHost& host, const std::string& message);

}  // namespace brindel::testing
