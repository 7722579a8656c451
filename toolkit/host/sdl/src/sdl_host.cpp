// The desktop host: an SDL window, its event loop, and the translation of SDL's events into the
// toolkit's. Nothing else in the toolkit knows SDL.
#include <brindel/scene.hpp>
#include <brindel/start.hpp>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/extensions/XInput2.h>
#include <poll.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

namespace brindel {

namespace {

constexpr int initialWidth = 800;
constexpr int initialHeight = 600;

[[noreturn]] void exitWithError(const std::string& what) {
  std::cerr << "brindel-demo: " << what << std::endl;
  SDL_Quit();
  std::exit(EXIT_FAILURE);
}

class SdlClock final : public Clock {
 public:
  Milliseconds now() const override { return Milliseconds{SDL_GetTicks64()}; }
};

// Where the platform itself works in physical pixels (a DPI-aware Windows program), how many of
// them make one logical pixel; elsewhere 1, and any density shows in the drawable's size instead.
double platformScale(int display) {
#ifdef _WIN32
  float dpi = 0;
  if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) == 0 && dpi > 0) return dpi / 96.0;
#else
  (void)display;
#endif
  return 1.0;
}

class Window {
 public:
  Window() : scale_(platformScale(0)) {
    window_ = SDL_CreateWindow(
        "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(initialWidth * scale_),
        static_cast<int>(initialHeight * scale_), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) exitWithError(std::string("cannot create a window: ") + SDL_GetError());
  }
  ~Window() {
    SDL_FreeSurface(frame_);
    SDL_DestroyWindow(window_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Size logicalSize() const {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w / scale_, h / scale_};
  }
  // Pixels per logical pixel.
  double devicePixelRatio() const {
    int w = 0;
    int h = 0;
    int pixels = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pixels, &h);
    return w > 0 && pixels > 0 ? scale_ * pixels / w : scale_;
  }
  SDL_Window* native() const { return window_; }
  Offset toLogical(int x, int y) const { return {x / scale_, y / scale_}; }
  // The window moved to a display of another density.
  void followDisplay() { scale_ = platformScale(SDL_GetWindowDisplayIndex(window_)); }
  void setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title.c_str());
  }
  // Copies the damaged window rectangles (logical px) of `image` to the window and shows them.
  void present(const Image& image, const std::vector<Rect>& damage, double ratio) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr)
      exitWithError(std::string("cannot draw into the window: ") + SDL_GetError());
    SDL_Surface* frame = wrap(image);
    std::vector<SDL_Rect> rects;
    for (const Rect& r : damage) {
      const int left = static_cast<int>(std::floor(r.left * ratio));
      const int top = static_cast<int>(std::floor(r.top * ratio));
      SDL_Rect pixels{left, top, static_cast<int>(std::ceil(r.right() * ratio)) - left,
                      static_cast<int>(std::ceil(r.bottom() * ratio)) - top};
      SDL_Rect to = pixels;
      SDL_BlitSurface(frame, &pixels, target, &to);
      rects.push_back(pixels);
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
  }

 private:
  // The frame as an SDL surface, made again only when the image is another one: SDL works out
  // how to copy between two surfaces once per pair.
  SDL_Surface* wrap(const Image& image) {
    auto* pixels = const_cast<std::uint8_t*>(image.data());
    if (frame_ != nullptr && frame_->pixels == pixels && frame_->w == image.width() &&
        frame_->h == image.height()) {
      return frame_;
    }
    SDL_FreeSurface(frame_);
    // cairo's ARGB32 is SDL's ARGB8888: 32-bit words 0xAARRGGBB in native byte order. A frame
    // is opaque, so its alpha says nothing; seen as XRGB8888, the layout of the window's own
    // surface on X11 and Windows, it is copied row by row rather than converted pixel by pixel.
    frame_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels, image.width(), image.height(), 32,
                                                image.stride(), SDL_PIXELFORMAT_RGB888);
    if (frame_ == nullptr) exitWithError(std::string("cannot wrap a frame: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE);
    return frame_;
  }

  SDL_Surface* frame_ = nullptr;
  double scale_;
  SDL_Window* window_ = nullptr;
  std::string title_;
};

// SDL reports touches as mouse events too, marked with a reserved mouse id.
PointerEvent::Device deviceOf(Uint32 mouseId) {
  return mouseId == SDL_TOUCH_MOUSEID ? PointerEvent::Device::touch : PointerEvent::Device::mouse;
}

KeyEvent::Key keyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_TAB:
      return KeyEvent::Key::tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyEvent::Key::enter;
    case SDLK_SPACE:
      return KeyEvent::Key::space;
    case SDLK_ESCAPE:
      return KeyEvent::Key::escape;
    default:
      return KeyEvent::Key::other;
  }
}

struct LoopState {
  bool quit = false;
  bool exposed = true;
};

void translate(const SDL_Event& event, Scene& scene, Window& window, LoopState& loop) {
  switch (event.type) {
    case SDL_QUIT:
      loop.quit = true;
      return;
    case SDL_MOUSEMOTION:
      scene.dispatch({PointerEvent::Phase::move, window.toLogical(event.motion.x, event.motion.y),
                      deviceOf(event.motion.which)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Material controls answer the primary button only.
      if (event.button.button != SDL_BUTTON_LEFT) return;
      scene.dispatch(
          {event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Phase::down : PointerEvent::Phase::up,
           window.toLogical(event.button.x, event.button.y), deviceOf(event.button.which)});
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      scene.dispatch(
          KeyEvent{event.type == SDL_KEYDOWN ? KeyEvent::Phase::down : KeyEvent::Phase::up,
                   keyOf(event.key.keysym.sym), (event.key.keysym.mod & KMOD_SHIFT) != 0,
                   event.key.repeat != 0});
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
          scene.dispatch({PointerEvent::Phase::leave, {}});
          return;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          window.followDisplay();
          scene.resize(window.logicalSize(), window.devicePixelRatio());
          loop.exposed = true;
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          scene.resize(window.logicalSize(), window.devicePixelRatio());
          loop.exposed = true;
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          loop.exposed = true;
          return;
        default:
          return;
      }
    default:
      return;
  }
}

// While something animates, frames come once a frame interval however fast input arrives, as
// with a display's refresh: the next frame shows all the input that came before it. Frames
// shown early for input would move every frame after them, and a click whose press and release
// fell either side of one would cost two. A frame after a pause comes at once, so the first
// answer to a press is never held back.
class FramePacer {
 public:
  explicit FramePacer(const Clock& clock) : clock_(clock) {}
  Milliseconds untilNextFrame(const Scene& scene) const {
    if (!scene.animating() || !presented_) return Milliseconds{0};
    const Milliseconds due = lastFrame_ + Animations::frameInterval;
    const Milliseconds now = clock_.now();
    return due > now ? due - now : Milliseconds{0};
  }
  void framePresented() {
    presented_ = true;
    lastFrame_ = clock_.now();
  }

 private:
  const Clock& clock_;
  bool presented_ = false;
  Milliseconds lastFrame_{0};
};

#ifdef SDL_VIDEO_DRIVER_X11
int ignoreError(Display*, XErrorEvent*) { return 0; }

// SDL asks X for every raw pointer event on the whole screen, which serves relative mouse modes
// and global mouse positions; this program uses neither, and each click would wake it twice
// more for them. A server without XInput 2 refuses, which changes nothing.
void stopRawPointerEvents(Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return;
  XIEventMask none{XIAllMasterDevices, 0, nullptr};
  XSync(display, False);
  auto* previous = XSetErrorHandler(ignoreError);
  XISelectEvents(display, DefaultRootWindow(display), &none, 1);
  XSync(display, False);
  XSetErrorHandler(previous);
}
#endif

// The X connection SDL drives, where it drives one.
#ifdef SDL_VIDEO_DRIVER_X11
using XConnection = Display*;
#else
using XConnection = std::nullptr_t;
#endif

// Where SDL drives X11, the host asks for less than SDL does by default and sleeps on the X
// connection itself (see EventWait); returns that connection, or none elsewhere.
XConnection adaptToX11(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // X itself sends a window the release of a press made in it, wherever the pointer is by then,
  // and SDL reports where the pointer left; SDL's own capture on top of that costs three round
  // trips to the server per click. Elsewhere (Windows) a press dragged out of the window needs
  // it.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  stopRawPointerEvents(info.info.x11.display);
  return info.info.x11.display;
#else
  (void)window;
  return nullptr;
#endif
}

// Waits for SDL's next event. While SDL itself waits on X11, each event it receives makes it
// send its window a wake-up message over a second connection: one more trip through the server
// per input, and when that event closes the window, the server may see the message only after
// the window is gone; the error it answers with then ends the process as it shuts down. So on
// X11 the host sleeps on the connection itself, and has SDL read it only when it has something:
// each time SDL reads, it also tries the connection again, and the server has usually sent
// nothing more.
class EventWait {
 public:
  explicit EventWait(XConnection x) : x_(x) {}
  // The next event, waiting at most `limit` (with none, until an event); none if the wait ended
  // first.
  std::optional<SDL_Event> next(std::optional<Milliseconds> limit) {
    SDL_Event event;
    const int timeout = limit ? static_cast<int>(limit->count()) : -1;
    if (x_ == nullptr) {
      if (SDL_PollEvent(&event)) return event;
      if (timeout == 0) return std::nullopt;
      const int got = timeout < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout);
      return got ? std::optional(event) : std::nullopt;
    }
#ifdef SDL_VIDEO_DRIVER_X11
    if (auto queued = received()) return queued;
    // Sends the server what is still buffered for it, and reads once what it has sent.
    if (XEventsQueued(x_, QueuedAfterFlush) == 0) {
      if (timeout == 0) return std::nullopt;
      pollfd connection{ConnectionNumber(x_), POLLIN, 0};
      // A wait that ran out leaves nothing to read. An interrupted one may have left SDL a
      // signal to turn into an event.
      if (poll(&connection, 1, timeout) == 0) return std::nullopt;
    }
    SDL_PumpEvents();
#endif
    return received();
  }
  // The first of the events that arrived by the end of `wait`. Where the host sleeps on X11,
  // input does not end the wait: what arrives meanwhile is read together at its end.
  std::optional<SDL_Event> after(Milliseconds wait) {
    if (x_ == nullptr || wait.count() <= 0) return next(wait);
#ifdef SDL_VIDEO_DRIVER_X11
    XFlush(x_);
    SDL_Delay(static_cast<Uint32>(wait.count()));
#endif
    return next(Milliseconds{0});
  }
  // The next event of those that arrived together with the last one.
  std::optional<SDL_Event> more() {
    if (x_ != nullptr) return received();
    SDL_Event event;
    return SDL_PollEvent(&event) ? std::optional(event) : std::nullopt;
  }

 private:
  // The next event SDL already has, reading nothing more.
  static std::optional<SDL_Event> received() {
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0
               ? std::optional(event)
               : std::nullopt;
  }

  XConnection x_;
};

// Sleeps until an event arrives or there is something to do: a frame, or a timer; with nothing
// pending, animating or due, that is until an event, with no timer to wake the process. While
// something animates, the loop keeps to the frames: input that comes between two is read when
// the next is due, all at once, which shows it just as soon, and a click's press, release and
// what X sends back for them wake the program once rather than three times.
std::optional<SDL_Event> waitForEvent(EventWait& events, const Scene& scene,
                                      const FramePacer& pacer, bool exposed) {
  if (exposed) return events.next(Milliseconds{0});
  const std::optional<Milliseconds> limit = scene.sleepLimit();
  if (!scene.animating()) return events.next(limit);
  const Milliseconds untilFrame = pacer.untilNextFrame(scene);
  // A frame already wanted waits for its time only; the timers come after it.
  const bool timersFirst = !scene.needsFrame() && limit && *limit < untilFrame;
  return events.after(timersFirst ? *limit : untilFrame);
}

// Cursors are looked up in the cursor theme, files and all, so each is loaded the first time it
// is shown rather than before the first frame; until then the window shows the one it opened
// with.
class Cursors {
 public:
  Cursors() = default;
  ~Cursors() {
    for (SDL_Cursor* c : loaded_) SDL_FreeCursor(c);
  }
  Cursors(const Cursors&) = delete;
  Cursors& operator=(const Cursors&) = delete;
  void show(Cursor cursor) {
    if (cursor == shown_) return;
    shown_ = cursor;
    if (SDL_Cursor* c = loaded(cursor)) SDL_SetCursor(c);
  }

 private:
  SDL_Cursor* loaded(Cursor cursor) {
    SDL_Cursor*& c = loaded_[cursor == Cursor::hand ? 1 : 0];
    if (c == nullptr) {
      c = SDL_CreateSystemCursor(cursor == Cursor::hand ? SDL_SYSTEM_CURSOR_HAND
                                                        : SDL_SYSTEM_CURSOR_ARROW);
    }
    return c;
  }

  std::array<SDL_Cursor*, 2> loaded_{};
  Cursor shown_ = Cursor::arrow;
};

// With no display, SDL falls back to drivers that draw nowhere; a window nobody can see is a
// failure, unless someone asked for such a driver by name.
void refuseInvisibleDrivers() {
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool invisible = driver == "offscreen" || driver == "dummy" || driver == "evdev";
  if (invisible && (requested == nullptr || driver != requested)) {
    exitWithError("cannot open a window: no display is available (only SDL's '" + driver +
                  "' driver started; is DISPLAY set?)");
  }
}

}  // namespace

void start(DescriptionPtr root) {
  SDL_SetMainReady();
  // The OpenGL-backed window surface makes the first frame several times slower under
  // software GL, and a 2D frame gains nothing from it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Windows: the program draws at the monitor's density itself (see platformScale), rather than
  // being stretched by the system or by SDL into a blur or a quarter of the window.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    exitWithError(std::string("cannot open a window (is a display available?): ") + SDL_GetError());
  }
  refuseInvisibleDrivers();
  std::string fontError;
  std::unique_ptr<TextEngine> text = TextEngine::create(fontError);
  if (!text) exitWithError(fontError);
  {
    Window window;
    SdlClock clock;
    Scene scene(std::move(root), std::move(text), clock, window.logicalSize(),
                window.devicePixelRatio());
    LoopState loop;
    FramePacer pacer(clock);
    Cursors cursors;
    EventWait events(adaptToX11(window.native()));
    // For start-up measurements: end as soon as the first frame is on the screen.
    const char* exitEarly = std::getenv("BRINDEL_EXIT_AFTER_FIRST_FRAME");
    const bool exitAfterFirstFrame = exitEarly != nullptr && std::string(exitEarly) == "1";
    while (!loop.quit) {
      // Everything already queued is handled before composing, so presses that arrive
      // together all count before the next frame.
      for (auto event = waitForEvent(events, scene, pacer, loop.exposed); event;
           event = events.more()) {
        translate(*event, scene, window, loop);
      }
      scene.fireDueTimers();
      if (loop.quit) break;
      cursors.show(scene.cursor());
      const bool frameWanted = scene.needsFrame() || scene.animating();
      if (frameWanted && pacer.untilNextFrame(scene) == Milliseconds{0}) {
        const Image& frame = scene.renderFrame();
        // After an expose the window needs all of it, not only what changed.
        const Rect all = Rect::at({}, scene.logicalSize());
        window.present(frame, loop.exposed ? std::vector{all} : scene.lastDamage(),
                       scene.devicePixelRatio());
        pacer.framePresented();
        window.setTitle(scene.title());
        loop.exposed = false;
        if (exitAfterFirstFrame) break;
      } else if (loop.exposed) {
        window.present(scene.lastFrame(), {Rect::at({}, scene.logicalSize())},
                       scene.devicePixelRatio());
        loop.exposed = false;
      }
    }
  }
  SDL_Quit();
}

}  // namespace brindel
