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

}  // namespace

// The AT-SPI bridge, in a module loaded after the first frame when a session bus may be there.
// The module stays loaded until the program ends: the GObject types it registers cannot be
// unloaded.
struct Accessibility::Bridge {
  AccessibilityHost host;
  std::unique_ptr<AccessibilityBackend> backend;
  bool tried = false;
};

Accessibility::Accessibility(FrameLoop& loop, Window& window, EventWait& wait) {
  // The bridge speaks to X11 desktops; SDL's other drivers have no main context serviced.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::string(driver) != "x11") return;
  bridge_ = std::make_unique<Bridge>();
  bridge_->host = {.window = window.native(),
                   .addToWait = [&wait](WaitSource& source) { return wait.add(source); },
                   .removeFromWait = [&wait](WaitSource& source) { wait.remove(source); },
                   .devicePixelRatio = [&loop] { return loop.devicePixelRatio(); },
                   .enableSemantics = [&loop] { loop.enableSemantics(); }};
}

Accessibility::~Accessibility() = default;

void Accessibility::start() {
  if (bridge_ == nullptr || bridge_->tried) return;
  bridge_->tried = true;
  // Screen readers on the Linux desktop speak over the session's D-Bus; with no session bus (or
  // one that did not answer at start) there is nobody to speak to, and the bridge's libraries are
  // not worth loading.
  if (!sessionBusAddress()) return;
  void* module = loadBridgeModule();
  if (module == nullptr) return;
  auto make =
      reinterpret_cast<MakeAccessibilityBackend>(dlsym(module, makeAccessibilityBackendName));
  if (make == nullptr) {
    printDiagnostic(BRINDEL_PROGRAM_NAME ": screen readers cannot see the window: ", dlerror());
    return;
  }
  bridge_->backend.reset(make(bridge_->host));
  bridge_->backend->start();
}

bool Accessibility::intercepts(const SDL_Event& event) {
  return bridge_ != nullptr && bridge_->backend != nullptr && bridge_->backend->intercepts(event);
}

void Accessibility::passRequestsTo(FrameLoop& loop) {
  if (bridge_ == nullptr || bridge_->backend == nullptr) return;
  for (const SemanticsActionRequest& request : bridge_->backend->takeRequests())
    loop.dispatch(request);
}

void Accessibility::frameShown(const Frame& frame) {
  if (bridge_ != nullptr && bridge_->backend != nullptr && frame.semantics != nullptr)
    bridge_->backend->update(*frame.semantics);
}

}  // namespace brindel::sdl
