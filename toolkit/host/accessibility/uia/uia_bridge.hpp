#pragma once

#include <brindel/semantics.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct IRawElementProviderSimple;

namespace brindel::uia {

// The program's side of UI Automation, Windows' accessibility: one provider per semantics node,
// the window's node as the fragment root. UI Automation calls the providers on a thread of its
// own; they read the last frame's tree, an immutable snapshot swapped under a lock, and they
// only post a screen reader's requests for the UI thread to take. Nothing is loaded or made
// until a client first asks the window for its provider.
class UiaBridge {
 public:
  struct Host {
    void* window = nullptr;  // the HWND
    // Where a screen reader's requests go, from UI Automation's thread; `wake` (safe from any
    // thread) ends the host's wait so that the UI thread takes them.
    SemanticsActionQueue* requests = nullptr;
    std::function<void()> wake;
    // On the UI thread, at the first request: semantics are wanted from then on.
    std::function<void()> firstRequest;
  };

  explicit UiaBridge(Host host);
  // Disconnects every provider, so that no client calls into a bridge that is gone.
  ~UiaBridge();
  UiaBridge(const UiaBridge&) = delete;
  UiaBridge& operator=(const UiaBridge&) = delete;

  // WM_GETOBJECT on the UI thread: the result for the window procedure to return, or nothing
  // when the message is for someone else to answer.
  std::optional<std::intptr_t> answerObjectRequest(std::uintptr_t wParam, std::intptr_t lParam);
  // What a frame changed: the snapshot the providers read, and events for listening clients.
  void update(const SemanticsUpdate& update, double devicePixelRatio);
  void windowFocused(bool focused);
  // For the checks under Wine, which call the providers in the process itself since Wine's
  // client side does not reach bounds or patterns: the window's provider, with a reference the
  // caller releases; nullptr before a client asked.
  IRawElementProviderSimple* windowProvider();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace brindel::uia
