#pragma once

#include <brindel/desktop_preferences.hpp>
#include <brindel/frame_loop.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "present/presenter.hpp"
#include "wait/event_wait.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

class Window;

// How many of the platform's coordinates make one logical pixel, as the platform tells it.
class ScaleSource {
 public:
  virtual ~ScaleSource() = default;
  virtual double scale() const = 0;
  // From now on each new scale is told to `rescaled`, for as long as `wait` and this live;
  // changes that come some other way (a window hook) need nothing here.
  virtual void watchWith(EventWait& wait, std::function<void(double)> rescaled) = 0;
};

// What one of the places a desktop keeps its settings in says of the user's preferences; what it
// does not say is left unset.
struct PreferenceReading {
  std::optional<bool> reduceMotion{};
  std::optional<double> textScale{};
  std::optional<bool> highContrast{};
  std::optional<SystemColors> systemColors{};
  std::optional<bool> prefersDark{};
  std::optional<Milliseconds> hoverDelay{};
  std::optional<Milliseconds> longPressDelay{};
  std::optional<Milliseconds> doubleClickTime{};
  friend bool operator==(const PreferenceReading&, const PreferenceReading&) = default;
};

// The preferences `readings` give together: the first that says a thing decides it, and the
// defaults decide what none says.
DesktopPreferences preferencesFrom(std::span<const PreferenceReading> readings);

// One place the desktop's preferences are read from, kept up to date without polling.
class PreferenceSource {
 public:
  virtual ~PreferenceSource() = default;
  // What it says now; at first perhaps nothing, for a source that answers later.
  virtual PreferenceReading reading() const = 0;
  // From now on `changed` is called on the UI thread after each change of the reading, for as
  // long as `wait` and this live.
  virtual void watchWith(EventWait& wait, std::function<void()> changed) = 0;
  // For platforms that tell the window, not the source, that the desktop's settings changed
  // (WindowHook::onDesktopSettingsChange): reads again, and calls `changed` if the reading did.
  virtual void desktopSettingsChanged() {}
};

// The platform's own part of the window, beyond what SDL does with it.
class WindowHook {
 public:
  virtual ~WindowHook() = default;
  // `step` is one turn of the host's loop, for platforms that run loops of their own while the
  // user moves or resizes the window.
  virtual void duringSizeMove(std::function<void()> step) = 0;
  // `rescaled` is told each scale the platform gives the window itself.
  virtual void onRescale(std::function<void(double)> rescaled) = 0;
  // `changed` is told each time the platform tells the window that the desktop's settings
  // changed, on the UI thread.
  virtual void onDesktopSettingsChange(std::function<void()> changed) = 0;
};

// The window manager's way of resizing without showing a frame of the old size in its new one:
// before it gives the window a size it asks to be told when the window shows a frame drawn at
// that size, and holds its own frame until then.
class ResizeSync {
 public:
  virtual ~ResizeSync() = default;
  // The serial of such a request, where `event` is one; the event is then this one's alone.
  virtual std::optional<std::uint64_t> request(const SDL_Event& event) = 0;
  // The window shows a frame drawn at the size it was given after the request `serial`.
  virtual void drawn(std::uint64_t serial) = 0;
};

// The desktop's feedback while the program starts (a busy cursor, a task bar entry), which the
// window ends once it shows its first frame.
class LaunchFeedback {
 public:
  virtual ~LaunchFeedback() = default;
  virtual void firstFrameShown() = 0;
};

// Screen readers: the platform's accessibility bridge, fed the semantics of every frame. Costs
// nothing until a screen reader is there to be told.
class ScreenReaderBridge {
 public:
  virtual ~ScreenReaderBridge() = default;
  // Once, after the first frame is on the screen, so that the first frame does not wait for a
  // screen reader's bus.
  virtual void start() = 0;
  // True for a platform event that is the bridge's alone (a key a screen reader consumed).
  virtual bool intercepts(const SDL_Event& event) = 0;
  // A screen reader's requests since the last turn, into the loop at its input step.
  virtual void passRequestsTo(FrameLoop& loop) = 0;
  virtual void frameShown(const Frame& frame) = 0;
};

// What one of SDL's video drivers brings to the host. An empty cell is something the platform
// does without, and says what it goes without.
struct Platform {
  std::string_view driver;
  // SDL's fallbacks where there is no display: a window there is seen by nobody.
  bool drawsNowhere = false;
  // Before the window exists.
  void (*prepareWindow)() = nullptr;
  // How the loop sleeps; empty: SDL's own wait, which watches no sources (so neither a scale
  // source nor a screen reader bridge, whose bus is one, can be serviced).
  std::unique_ptr<EventWait> (*wait)(SDL_Window* window) = nullptr;
  // How frames reach the window; empty, or where it cannot start: SDL's window surface.
  std::unique_ptr<Presenter> (*presenter)(SDL_Window* window) = nullptr;
  // Where the window's scale comes from; empty: it is 1, and the drawable's size shows any
  // density.
  std::unique_ptr<ScaleSource> (*scale)() = nullptr;
  std::unique_ptr<WindowHook> (*windowHook)(SDL_Window* window, double scale) = nullptr;
  // Both made for the window while it is hidden, so that what they tell the window manager is
  // there when it first sees the window. Empty: the window manager resizes without waiting for
  // the window's frames; the desktop hears of the launch from SDL itself, or not at all.
  std::unique_ptr<ResizeSync> (*resizeSync)(SDL_Window* window) = nullptr;
  std::unique_ptr<LaunchFeedback> (*launchFeedback)(SDL_Window* window) = nullptr;
  // Which of `ids` the window can show; empty: all of them.
  std::vector<bool> (*showableCursors)(SDL_Window* window,
                                       std::span<const SDL_SystemCursor> ids) = nullptr;
  std::unique_ptr<ScreenReaderBridge> (*screenReaders)(FrameLoop& loop, Window& window,
                                                       EventWait& wait) = nullptr;
  // Where the desktop's preferences are read, the one that decides first; empty: the defaults.
  std::vector<std::unique_ptr<PreferenceSource>> (*preferences)() = nullptr;
};

// The row for the driver SDL started; a driver the table does not know gets SDL's own ways.
const Platform& platformFor(std::string_view driver);
const Platform& currentPlatform();

// The row's cells, with SDL's own ways where a cell is empty.
std::unique_ptr<EventWait> makeWait(const Platform& platform, SDL_Window* window);
std::unique_ptr<Presenter> makePresenter(const Platform& platform, SDL_Window* window);

}  // namespace brindel::sdl
