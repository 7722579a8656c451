// The one place the host chooses a platform: a row for each of SDL's video drivers it knows,
// built for the platforms this build has (BRINDEL_X11, BRINDEL_WAYLAND, BRINDEL_WIN32).
#include "sdl/platform.hpp"

#include <array>

#include "accessibility/accessibility.hpp"

#ifdef BRINDEL_X11
#include "x11/x11_platform.hpp"
#endif
#ifdef BRINDEL_WAYLAND
#include "wayland/wayland_platform.hpp"
#endif
#ifdef BRINDEL_WIN32
#include "win32/win32_platform.hpp"
#endif
#if defined(BRINDEL_X11) || defined(BRINDEL_WAYLAND)
#include "portal/portal_platform.hpp"
#endif

namespace brindel::sdl {

namespace {

#ifdef BRINDEL_X11
// The portal decides first where the desktop runs one; XSETTINGS, read before the first frame,
// says what the portal has not yet answered and what it does not say.
std::vector<std::unique_ptr<PreferenceSource>> x11DesktopPreferences() {
  std::vector<std::unique_ptr<PreferenceSource>> sources = linuxPreferenceSources();
  for (auto& source : x11PreferenceSources()) sources.push_back(std::move(source));
  return sources;
}
#endif

const std::array platforms{
#ifdef BRINDEL_X11
    Platform{.driver = "x11",
             .prepareWindow = chooseWindowVisual,
             .wait = x11ConnectionWait,
             .presenter = x11SharedMemoryPresenter,
             .scale = x11DesktopScale,
             .windowHook = nullptr,  // SDL's wait returns for every step of a move or resize
             .resizeSync = x11ResizeSync,
             .launchFeedback = x11StartupNotification,
             .showableCursors = nullptr,  // SDL finds every cursor it makes
             .screenReaders = atspiBridge,
             .preferences = x11DesktopPreferences},
#endif
#ifdef BRINDEL_WAYLAND
    Platform{.driver = "wayland",
             .prepareWindow = nullptr,
             .wait = waylandDisplayWait,
             .presenter = waylandSharedMemoryPresenter,
             .scale = nullptr,  // the window follows the compositor's scale through its drawable
             .windowHook = nullptr,
             // SDL 2.26.5 acknowledges each of the compositor's sizes itself (xdg_surface's
             // configure), and Wayland_ShowWindow activates the window with the launch's
             // XDG_ACTIVATION_TOKEN and unsets it (tests/wayland_activation_test.cpp).
             .resizeSync = nullptr,
             .launchFeedback = nullptr,
             .showableCursors = waylandThemeHasCursors,
             .screenReaders = atspiBridge,
             .preferences = linuxPreferenceSources},
#endif
#ifdef BRINDEL_WIN32
    Platform{.driver = "windows",
             .prepareWindow = nullptr,
             // SDL's own wait: a screen reader's requests come as window messages, which it
             // dispatches.
             .wait = nullptr,
             .presenter = dibSectionPresenter,
             .scale = win32DisplayScale,
             .windowHook = win32WindowHook,
             // Neither is Windows' way: the system ends the launch's busy cursor itself once the
             // program takes its window's messages.
             .resizeSync = nullptr,
             .launchFeedback = nullptr,
             .showableCursors = nullptr,
             .screenReaders = uiAutomationBridge,
             // Read again when the window hook hears of a change.
             .preferences = windowsPreferences},
#endif
    // No display to bring input, and nobody to read the window: the wait sleeps on its wakes
    // alone.
    Platform{.driver = "dummy", .drawsNowhere = true, .wait = quietDriverWait},
    Platform{.driver = "offscreen", .drawsNowhere = true, .wait = quietDriverWait},
    Platform{.driver = "evdev", .drawsNowhere = true},
};

// Any other driver SDL may start: its own wait and window surface, no scale, no screen reader.
const Platform sdlAlone{};

}  // namespace

const Platform& platformFor(std::string_view driver) {
  for (const Platform& platform : platforms) {
    if (platform.driver == driver) return platform;
  }
  return sdlAlone;
}

const Platform& currentPlatform() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return platformFor(driver != nullptr ? driver : "");
}

std::unique_ptr<EventWait> makeWait(const Platform& platform, SDL_Window* window) {
  if (platform.wait != nullptr) {
    if (std::unique_ptr<EventWait> wait = platform.wait(window)) return wait;
  }
  return sdlWait();
}

std::unique_ptr<Presenter> makePresenter(const Platform& platform, SDL_Window* window) {
  if (platform.presenter != nullptr) {
    if (std::unique_ptr<Presenter> presenter = platform.presenter(window)) return presenter;
  }
  return makeSurfacePresenter(window);
}

}  // namespace brindel::sdl
