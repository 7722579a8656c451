// The desktop host: an SDL window, the wait between frames, and the loop that joins them to the
// toolkit's frame loop. Nothing else in the toolkit knows SDL.
#include <brindel/frame_loop.hpp>
#include <brindel/start.hpp>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sdl/display_problem.hpp"
#include "sdl/platform.hpp"
#include "sdl/process.hpp"
#include "sdl/resize_answers.hpp"
#include "sdl/sdl_input.hpp"
#include "sdl/sdl_window.hpp"
#include "wait/event_wait.hpp"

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
  if (currentPlatform().drawsNowhere && (requested == nullptr || driver != requested)) {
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

// The loop that joins the platform to the toolkit's frame loop.
class HostLoop {
 public:
  HostLoop(FrameLoop& loop, Window& window, EventWait& wait, const Platform& platform)
      : loop_(loop),
        window_(window),
        wait_(wait),
        screenReaders_(platform.screenReaders != nullptr
                           ? platform.screenReaders(loop, window, wait)
                           : nullptr),
        launchFeedback_(window.takeLaunchFeedback()) {
    if (WindowHook* hook = window_.hook()) {
      hook->duringSizeMove([this] { turn(); });
      hook->onRescale([this](double scale) { post(Rescaled{scale}); });
    }
  }
  ~HostLoop() {
    if (WindowHook* hook = window_.hook()) {
      hook->duringSizeMove({});
      hook->onRescale({});
    }
  }
  HostLoop(const HostLoop&) = delete;
  HostLoop& operator=(const HostLoop&) = delete;

  // For whatever learns of a change the platform's events do not bring, on the UI thread.
  void post(Input input) { posted_.push_back(std::move(input)); }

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
    // Everything queued is passed on before the frame, so presses that arrive together all
    // count in it; what was posted comes first, so that a resize among the platform's events is
    // read in the new scale.
    bool open = true;
    for (; !posted_.empty(); posted_.pop_front()) open = apply(posted_.front()) && open;
    while (auto event = wait_.next()) {
      if (screenReaders_ != nullptr && screenReaders_->intercepts(*event)) continue;
      if (resizeRequested(*event)) continue;
      open = apply(translate(*event, window_.platformScale())) && open;
    }
    if (screenReaders_ != nullptr) screenReaders_->passRequestsTo(loop_);
    if (!open || QuitSignals::received()) {
      ended_ = true;
      return;
    }
    if (auto frame = loop_.frameIfDue()) show(*frame);
    window_.showCursor(loop_.cursor());
  }

 private:
  // True for the window manager's request to hear when a frame of the size it gives next is
  // shown, which is answered in `show`.
  bool resizeRequested(const SDL_Event& event) {
    ResizeSync* sync = window_.resizeSync();
    const std::optional<std::uint64_t> serial =
        sync != nullptr ? sync->request(event) : std::nullopt;
    if (serial) resizeAnswers_.requested(*serial);
    return serial.has_value();
  }

  // Passes one platform event on; false once the program should end.
  bool apply(const Input& input) {
    if (std::holds_alternative<Quit>(input)) return false;
    if (const auto* pointer = std::get_if<PointerEvent>(&input)) loop_.dispatch(*pointer);
    if (const auto* key = std::get_if<KeyEvent>(&input)) loop_.dispatch(*key);
    if (const auto* size = std::get_if<Resized>(&input)) {
      window_.resized(*size);
      resizeAnswers_.resized();
      followWindow();
      if (window_.pixelsAcrossResize() == PixelsAcrossResize::lost) loop_.exposed();
    }
    if (const auto* scale = std::get_if<Rescaled>(&input)) {
      window_.rescaled(scale->scale);
      followWindow();
    }
    if (std::holds_alternative<Exposed>(input)) loop_.exposed();
    if (const auto* changed = std::get_if<PreferencesChanged>(&input))
      loop_.setPreferences(changed->preferences);
    return true;
  }

  void followWindow() { loop_.resize(window_.logicalSize(), window_.devicePixelRatio()); }

  void show(const Frame& frame) {
    window_.present(frame);
    if (const std::optional<std::uint64_t> serial = resizeAnswers_.frameShown())
      window_.resizeSync()->drawn(*serial);
    // The launch ends with the first frame, and its feedback goes with it.
    if (launchFeedback_ != nullptr) std::exchange(launchFeedback_, nullptr)->firstFrameShown();
    window_.setTitle(frame.title);
    if (screenReaders_ == nullptr) return;
    screenReaders_->frameShown(frame);
    if (!screenReadersStarted_) screenReaders_->start();
    screenReadersStarted_ = true;
  }

  FrameLoop& loop_;
  Window& window_;
  EventWait& wait_;
  std::unique_ptr<ScreenReaderBridge> screenReaders_;
  std::unique_ptr<LaunchFeedback> launchFeedback_;
  ResizeAnswers resizeAnswers_;
  std::deque<Input> posted_;
  bool screenReadersStarted_ = false;
  bool ended_ = false;
};

using PreferenceSources = std::vector<std::unique_ptr<PreferenceSource>>;

DesktopPreferences preferencesOf(const PreferenceSources& sources) {
  std::vector<PreferenceReading> readings;
  readings.reserve(sources.size());
  for (const auto& source : sources) readings.push_back(source->reading());
  return preferencesFrom(readings);
}

}  // namespace

void start(DescriptionPtr root) {
  QuitSignals quitSignals;
  prepareProcess();
  initialiseSdl();
  std::string fontError;
  std::unique_ptr<TextEngine> text = TextEngine::create(fontError);
  if (!text) exitWithError(fontError);
  {
    const Platform& platform = currentPlatform();
    // Made before the window, which opens in its scale, and the wait, which may watch it.
    std::unique_ptr<ScaleSource> scale = platform.scale != nullptr ? platform.scale() : nullptr;
    const PreferenceSources preferences =
        platform.preferences != nullptr ? platform.preferences() : PreferenceSources{};
    Window window(platform, scale != nullptr ? scale->scale() : 1.0);
    SdlClock clock;
    FrameLoop loop(std::move(root), std::move(text), clock, window.logicalSize(),
                   window.devicePixelRatio(), std::make_shared<DrawingCache>(),
                   window.frameStorage(), preferencesOf(preferences));
    std::unique_ptr<EventWait> wait = makeWait(platform, window.native());
    HostLoop host(loop, window, *wait, platform);
    if (scale != nullptr) scale->watchWith(*wait, [&host](double s) { host.post(Rescaled{s}); });
    for (const auto& source : preferences) {
      source->watchWith(*wait, [&host, &preferences] {
        host.post(PreferencesChanged{preferencesOf(preferences)});
      });
    }
    // Where the platform tells the window rather than the sources of a change (Windows).
    if (WindowHook* hook = window.hook()) {
      hook->onDesktopSettingsChange([&preferences] {
        for (const auto& source : preferences) source->desktopSettingsChanged();
      });
    }
    quitSignals.listenInLoop();
    host.run();
  }
  SDL_Quit();
}

}  // namespace brindel
