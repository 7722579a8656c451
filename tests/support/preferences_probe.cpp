// Prints the desktop's preferences as the program's platform row reads them, on a hidden window
// and the host's own wait (X11 unless SDL_VIDEODRIVER names another driver): the driver, then a
// line at start and one after each change the sources report, until SIGTERM or SIGINT. For the
// portal's end-to-end test (tests/e2e/portal_test.sh).
#include <cstdio>
#include <vector>

#include "sdl/platform.hpp"
#include "unix/silent_peers.hpp"
#include "wait/event_wait.hpp"

namespace {

using namespace brindel;
using namespace brindel::sdl;

void print(const char* when, const std::vector<std::unique_ptr<PreferenceSource>>& sources) {
  std::vector<PreferenceReading> readings;
  for (const auto& source : sources) readings.push_back(source->reading());
  const DesktopPreferences preferences = preferencesFrom(readings);
  std::printf("%s: reduceMotion=%d textScale=%g highContrast=%d prefersDark=%d doubleClick=%lld\n",
              when, preferences.reduceMotion, preferences.textScale, preferences.highContrast,
              preferences.prefersDark, static_cast<long long>(preferences.doubleClickTime.count()));
  std::fflush(stdout);
}

}  // namespace

int main() {
  QuitSignals quitSignals;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  keepSdlFromSilentPeers();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "preferences-probe: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("preferences", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  const Platform& platform = currentPlatform();
  if (window == nullptr || platform.preferences == nullptr) {
    std::fprintf(stderr, "preferences-probe: no window, or no preference sources on '%s'\n",
                 SDL_GetCurrentVideoDriver());
    return 1;
  }
  {
    const auto sources = platform.preferences();
    std::unique_ptr<EventWait> wait = makeWait(platform, window);
    bool changed = false;
    for (const auto& source : sources) source->watchWith(*wait, [&changed] { changed = true; });
    std::printf("driver: %s\n", SDL_GetCurrentVideoDriver());
    print("start", sources);
    quitSignals.listenInLoop();
    while (!QuitSignals::received()) {
      wait->sleep(std::nullopt);
      while (wait->next()) {
      }
      if (changed) print("changed", sources);
      changed = false;
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
