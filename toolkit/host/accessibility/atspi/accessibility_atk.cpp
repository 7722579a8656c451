#include <dlfcn.h>
#include <unistd.h>

#include <brindel/diagnostic.hpp>
#include <filesystem>
#include <string>
#include <system_error>

#include "accessibility/accessibility.hpp"
#include "accessibility/accessibility_backend.hpp"
#include "unix/silent_peers.hpp"

namespace brindel::sdl {

namespace {

// Beside the program in a build folder; in the private library folder once installed.
void* loadBridgeModule() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return nullptr;
  const std::filesystem::path folder = program.parent_path();
  std::string why = "no " BRINDEL_ACCESSIBILITY_MODULE " beside the program or installed";
  for (const std::filesystem::path& candidate :
       {folder / BRINDEL_ACCESSIBILITY_MODULE, folder / BRINDEL_INSTALLED_ACCESSIBILITY_MODULE}) {
    if (!std::filesystem::exists(candidate, error)) continue;
    if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    why = dlerror();
    break;
  }
  printDiagnostic(BRINDEL_PROGRAM_NAME ": screen readers cannot see the window: ", why);
  return nullptr;
}

// The AT-SPI bridge, in a module loaded after the first frame when a session bus may be there.
// The module stays loaded until the program ends: the GObject types it registers cannot be
// unloaded.
class AtspiBridge final : public ScreenReaderBridge {
 public:
  AtspiBridge(FrameLoop& loop, Window& window, EventWait& wait)
      : host_{.window = window.native(),
              .addToWait = [&wait](WaitSource& source) { return wait.add(source); },
              .removeFromWait = [&wait](WaitSource& source) { wait.remove(source); },
              .devicePixelRatio = [&loop] { return loop.devicePixelRatio(); },
              .enableSemantics = [&loop] { loop.enableSemantics(); }} {}

  void start() override {
    // Screen readers on the Linux desktop speak over the session's D-Bus; with no session bus
    // (or one that did not answer at start) there is nobody to speak to, and the bridge's
    // libraries are not worth loading.
    if (!sessionBusAddress()) return;
    void* module = loadBridgeModule();
    if (module == nullptr) return;
    auto make =
        reinterpret_cast<MakeAccessibilityBackend>(dlsym(module, makeAccessibilityBackendName));
    if (make == nullptr) {
      printDiagnostic(BRINDEL_PROGRAM_NAME ": screen readers cannot see the window: ", dlerror());
      return;
    }
    backend_.reset(make(host_));
    backend_->start();
  }

  bool intercepts(const SDL_Event& event) override {
    return backend_ != nullptr && backend_->intercepts(event);
  }

  void passRequestsTo(FrameLoop& loop) override {
    if (backend_ == nullptr) return;
    for (const SemanticsActionRequest& request : backend_->takeRequests()) loop.dispatch(request);
  }

  void frameShown(const Frame& frame) override {
    if (backend_ != nullptr && frame.semantics != nullptr) backend_->update(*frame.semantics);
  }

 private:
  AccessibilityHost host_;
  std::unique_ptr<AccessibilityBackend> backend_;
};

}  // namespace

std::unique_ptr<ScreenReaderBridge> atspiBridge(FrameLoop& loop, Window& window, EventWait& wait) {
  return std::make_unique<AtspiBridge>(loop, window, wait);
}

}  // namespace brindel::sdl
