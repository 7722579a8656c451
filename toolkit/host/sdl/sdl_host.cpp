// The desktop host: an SDL window, the wait between frames, and the loop that joins them to the
// toolkit's frame loop. Nothing else in the toolkit knows SDL.
#include <brindel/frame_loop.hpp>
#include <brindel/start.hpp>
#include <optional>
#include <string>
#include <variant>

#include "accessibility/accessibility.hpp"
#include "sdl/display_problem.hpp"
#include "sdl/sdl_input.hpp"
#include "sdl/sdl_window.hpp"
#include "wait/event_wait.hpp"
#include "x11/x11_desktop_scale.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "unix/silent_peers.hpp"
#endif

namespace brindel {

namespace {

using namespace sdl;

class SdlClock final : public Clock {
 public:
  Milliseconds now() const override { return Milliseconds{SDL_GetTicks64()}; }
};

// With no display, SDL falls back to drivers that draw nowhere; a window nobody can see is a
// failure, unless someone asked for such a driver by name.
void refuseInvisibleDrivers() {
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
  if (invisible && (requested == nullptr || driver != requested)) {
    exitWithError("cannot open a window: " +
                  whyNoDisplay().value_or("SDL started only its '" + driver + "' driver"));
  }
}

void initialiseSdl() {
  SDL_SetMainReady();
  // The OpenGL-backed window surface makes the first frame several times slower under software
  // GL, and a 2D frame gains nothing from it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Windows: the program draws at the monitor's density itself (see Window::platformScale),
  // rather than being stretched by the system or by SDL into a blur or a quarter of the window.
  // The executable's manifest declares the same; this covers builds without it.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // SIGTERM and SIGINT are the wait's (QuitSignals): SDL's own handlers only note them for its
  // next read, which a sleeping loop would not make.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // X11: SDL asks compositors to stand aside for its windows (_NET_WM_BYPASS_COMPOSITOR), which
  // suits a full-screen game; a desktop program's window is composited like any other, so that
  // the desktop's shadows, transparency and tear-free drawing stay.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    const std::string sdlReason = SDL_GetError();
    exitWithError("cannot open a window: " + whyNoDisplay().value_or(sdlReason));
  }
  refuseInvisibleDrivers();
}

// Passes one platform event on; false once the program should end.
bool apply(const Input& input, FrameLoop& loop, Window& window) {
  if (const auto* pointer = std::get_if<PointerEvent>(&input)) loop.dispatch(*pointer);
  if (const auto* key = std::get_if<KeyEvent>(&input)) loop.dispatch(*key);
  const auto* change = std::get_if<WindowChange>(&input);
  if (change == nullptr) return true;
  switch (*change) {
    case WindowChange::quit:
      return false;
    case WindowChange::resized:
      loop.resize(window.logicalSize(), window.devicePixelRatio());
      [[fallthrough]];
    case WindowChange::exposed:
      loop.exposed();
      return true;
  }
  return true;
}

// The scale a desktop states for every program, and its changes, where there is one: on X11.
// Elsewhere the window follows its display's density itself.
class DesktopScale {
 public:
#ifdef BRINDEL_X11
  explicit DesktopScale() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") x11_.emplace();
  }
  std::optional<double> scale() const { return x11_ ? std::optional(x11_->scale()) : std::nullopt; }
  // Watched for as long as `wait` and this live.
  void watchWith(EventWait& wait) {
    if (x11_ && !wait.add(*x11_)) x11_.reset();
  }
  std::optional<double> takeChange() {
    return x11_ && x11_->takeChange() ? std::optional(x11_->scale()) : std::nullopt;
  }

 private:
  std::optional<X11DesktopScale> x11_;
#else
  std::optional<double> scale() const { return std::nullopt; }
  void watchWith(EventWait&) {}
  std::optional<double> takeChange() { return std::nullopt; }
#endif
};

#ifndef _WIN32
// A program started with its standard streams closed hands their numbers to the next descriptors
// it opens, such as the display's connection, and what it writes on stderr would go there.
void openClosedStandardStreams() {
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // The lowest free number: the ones below are open by now.
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
      open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}
#endif

// The loop that joins the platform to the toolkit's frame loop.
class HostLoop {
 public:
  HostLoop(FrameLoop& loop, Window& window, EventWait& wait, DesktopScale& desktop)
      : loop_(loop),
        window_(window),
        wait_(wait),
        desktop_(desktop),
        accessibility_(loop, window, wait) {}

  // Until the window is closed or the process is asked to end.
  void run() {
    while (!ended_) {
      wait_.sleep(loop_.sleepLimit());
      turn();
    }
  }

  // Everything that arrived, then a frame if one is due. Also run from inside the platform's own
  // loops (a Windows move or resize), where no sleep comes first.
  void turn() {
    followScale();
    // Everything queued is passed on before the frame, so presses that arrive together all
    // count in it.
    bool open = true;
    while (auto event = wait_.next()) {
      if (!accessibility_.intercepts(*event))
        open = apply(translate(*event, window_.platformScale()), loop_, window_) && open;
    }
    accessibility_.passRequestsTo(loop_);
    if (!open || QuitSignals::received()) {
      ended_ = true;
      return;
    }
    if (auto frame = loop_.frameIfDue()) {
      window_.present(*frame);
      window_.setTitle(loop_.title());
      accessibility_.frameShown(*frame);
      accessibility_.start();
    }
    window_.showCursor(loop_.cursor());
  }

 private:
  // Before the queued events, so that a resize among them is read in the new scale.
  void followScale() {
    if (auto scale = desktop_.takeChange()) {
      window_.setDesktopScale(*scale);
      loop_.resize(window_.logicalSize(), window_.devicePixelRatio());
    }
    if (window_.takeScaleChange()) loop_.resize(window_.logicalSize(), window_.devicePixelRatio());
  }

  FrameLoop& loop_;
  Window& window_;
  EventWait& wait_;
  DesktopScale& desktop_;
  Accessibility accessibility_;
  bool ended_ = false;
};

}  // namespace

void start(DescriptionPtr root) {
#ifndef _WIN32
  openClosedStandardStreams();
#endif
  QuitSignals quitSignals;
#ifndef _WIN32
  keepSdlFromSilentPeers();
#endif
  initialiseSdl();
  std::string fontError;
  std::unique_ptr<TextEngine> text = TextEngine::create(fontError);
  if (!text) exitWithError(fontError);
  {
    DesktopScale desktop;
    Window window(desktop.scale());
    SdlClock clock;
    FrameLoop loop(std::move(root), std::move(text), clock, window.logicalSize(),
                   window.devicePixelRatio());
    std::unique_ptr<EventWait> wait = EventWait::forWindow(window.native());
    desktop.watchWith(*wait);
    HostLoop host(loop, window, *wait, desktop);
    window.duringSizeMove([&host] { host.turn(); });
    quitSignals.listenInLoop();
    host.run();
    window.duringSizeMove({});
  }
  SDL_Quit();
}

}  // namespace brindel
