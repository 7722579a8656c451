#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_under_test.hpp"

// What the bridges' mapping tests start from: the application with semantics on and the first
// update taken, and its nodes found by name.
namespace brindel::testing {

inline std::unique_ptr<HeadlessHost> applicationWithSemantics(double devicePixelRatio = 1) {
  auto host = startApplication({800, 600}, devicePixelRatio);
  host->enableSemantics();
  host->pump();
  host->takeSemanticsUpdates();
  return host;
}

inline const SemanticsNode& nodeNamed(const SemanticsTree& tree, const std::string& name) {
  for (const auto& node : tree.nodes())
    if (node->name == name) return *node;
  ADD_FAILURE() << "no node named '" << name << "'";
  return *tree.nodes().front();
}

}  // namespace brindel::testing
