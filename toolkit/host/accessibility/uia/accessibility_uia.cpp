#include <optional>

#include "accessibility/accessibility.hpp"
#include "accessibility/uia/uia_bridge.hpp"
#include "accessibility/window_focus.hpp"
#include "win32/win32_window_hook.hpp"

namespace brindel::sdl {

namespace {

// UI Automation: a client's first request for the window's provider arrives as WM_GETOBJECT on
// the UI thread, and turns semantics on; from then on every frame's tree goes to the providers.
class UiAutomationBridge final : public ScreenReaderBridge {
 public:
  // The Windows row of the platform table gives every window this hook.
  UiAutomationBridge(FrameLoop& loop, Window& window, EventWait& wait)
      : hook_(static_cast<Win32WindowHook&>(*window.hook())),
        uia_({.window = hook_.handle(),
              .requests = &requests_,
              .wake = [&wait] { wait.wake(); },
              .firstRequest =
                  [&loop, &wait] {
                    loop.enableSemantics();
                    wait.wake();
                  }}) {
    hook_.answerObjectRequests([this](std::uintptr_t wParam, std::intptr_t lParam) {
      return uia_.answerObjectRequest(wParam, lParam);
    });
  }
  // The window outlives the bridge: it must not ask a bridge that is gone.
  ~UiAutomationBridge() override { hook_.answerObjectRequests({}); }
  UiAutomationBridge(const UiAutomationBridge&) = delete;
  UiAutomationBridge& operator=(const UiAutomationBridge&) = delete;

  // Nothing to start: the providers are made when a client first asks.
  void start() override {}

  bool intercepts(const SDL_Event& event) override {
    if (const std::optional<bool> focused = windowFocusOf(event)) uia_.windowFocused(*focused);
    return false;
  }

  void passRequestsTo(FrameLoop& loop) override {
    for (const SemanticsActionRequest& request : requests_.takeAll()) loop.dispatch(request);
  }

  void frameShown(const Frame& frame) override {
    if (frame.semantics != nullptr) uia_.update(*frame.semantics, frame.devicePixelRatio);
  }

 private:
  Win32WindowHook& hook_;
  SemanticsActionQueue requests_;
  uia::UiaBridge uia_;
};

}  // namespace

std::unique_ptr<ScreenReaderBridge> uiAutomationBridge(FrameLoop& loop, Window& window,
                                                       EventWait& wait) {
  return std::make_unique<UiAutomationBridge>(loop, window, wait);
}

}  // namespace brindel::sdl
