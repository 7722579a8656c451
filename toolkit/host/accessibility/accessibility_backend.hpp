#pragma once

#include <brindel/semantics.hpp>
#include <functional>
#include <vector>

#include "wait/event_wait.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// What the host lends a platform bridge that lives in a module of its own: the window, the wait
// and two calls into the frame loop, and no other toolkit code.
struct AccessibilityHost {
  SDL_Window* window = nullptr;
  // The host's wait, as EventWait::add and remove: the module calls no code of the host's by
  // name, only what it is handed here.
  std::function<bool(WaitSource&)> addToWait;
  std::function<void(WaitSource&)> removeFromWait;
  std::function<double()> devicePixelRatio;
  // Once a screen reader's bus has answered.
  std::function<void()> enableSemantics;
};

// A platform bridge loaded at run time, so that the libraries it needs are loaded only where
// there is a bus to speak to. Everything here runs on the UI thread.
class AccessibilityBackend {
 public:
  virtual ~AccessibilityBackend() = default;
  // Once, after the first frame: looks for the screen reader's bus, without blocking.
  virtual void start() = 0;
  // True for a platform event that is the bridge's alone (a key a screen reader consumed).
  virtual bool intercepts(const SDL_Event& event) = 0;
  virtual std::vector<SemanticsActionRequest> takeRequests() = 0;
  virtual void update(const SemanticsUpdate& update) = 0;
};

// The module's one entry point, found by this name.
using MakeAccessibilityBackend = AccessibilityBackend* (*)(const AccessibilityHost& host);
inline constexpr const char* makeAccessibilityBackendName = "brindel_make_accessibility_backend";

}  // namespace brindel::sdl
