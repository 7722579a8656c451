#include "accessibility/accessibility.hpp"
#include "accessibility/uia/uia_bridge.hpp"

namespace brindel::sdl {

// UI Automation: a client's first request for the window's provider arrives as WM_GETOBJECT on
// the UI thread, and turns semantics on; from then on every frame's tree goes to the providers.
struct Accessibility::Bridge {
  Bridge(FrameLoop& loop, Window& window, EventWait& wait)
      : hook(window.hook()),
        uia({.window = hook.handle(),
             .requests = &requests,
             .wake = [&wait] { wait.wake(); },
             .firstRequest =
                 [&loop, &wait] {
                   loop.enableSemantics();
                   wait.wake();
                 }}) {
    hook.answerObjectRequests([this](std::uintptr_t wParam, std::intptr_t lParam) {
      return uia.answerObjectRequest(wParam, lParam);
    });
  }
  // The window outlives the bridge: it must not ask a bridge that is gone.
  ~Bridge() { hook.answerObjectRequests({}); }

  Win32WindowHook& hook;
  SemanticsActionQueue requests;
  uia::UiaBridge uia;
};

Accessibility::Accessibility(FrameLoop& loop, Window& window, EventWait& wait)
    : bridge_(std::make_unique<Bridge>(loop, window, wait)) {}

Accessibility::~Accessibility() = default;

// Nothing to start: the providers are made when a client first asks.
void Accessibility::start() {}

bool Accessibility::intercepts(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                        event.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
    bridge_->uia.windowFocused(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
  return false;
}

void Accessibility::passRequestsTo(FrameLoop& loop) {
  for (const SemanticsActionRequest& request : bridge_->requests.takeAll()) loop.dispatch(request);
}

void Accessibility::frameShown(const Frame& frame) {
  if (frame.semantics != nullptr) bridge_->uia.update(*frame.semantics, frame.devicePixelRatio);
}

}  // namespace brindel::sdl
