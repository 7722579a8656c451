#include "sdl/sdl_window.hpp"

#include <algorithm>
#include <brindel/diagnostic.hpp>
#include <brindel/image.hpp>
#include <brindel/window_placement.hpp>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#ifdef BRINDEL_WINDOW_ICON
namespace brindel::embedded {
// The PNG that BRINDEL_WINDOW_ICON names, built in by CMake.
extern const std::span<const unsigned char> windowIcon;
}  // namespace brindel::embedded
#endif

namespace brindel::sdl {

namespace {

// Where the first window's client area goes on the first display (see firstWindowPlacement);
// where SDL cannot tell the display's work area, as wanted in its middle.
Rect placementInWorkArea(Size wanted, EdgeInsets frame) {
  SDL_Rect work;
  if (SDL_GetDisplayUsableBounds(0, &work) != 0 || work.w <= 0 || work.h <= 0) {
    return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, wanted.width, wanted.height};
  }
  return firstWindowPlacement(
      wanted, {double(work.x), double(work.y), double(work.w), double(work.h)}, frame);
}

// Fits the window again, frame and all, where SDL knows the frame before the window is shown:
// on Windows. On X11 the frame is known only once a window manager has framed the shown window,
// so there the client area alone is fitted.
void fitFrameInWorkArea(SDL_Window* window, Size wanted) {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
  const EdgeInsets frame{double(left), double(top), double(right), double(bottom)};
  if (frame == EdgeInsets{}) return;
  const Rect placed = placementInWorkArea(wanted, frame);
  SDL_SetWindowSize(window, static_cast<int>(placed.width), static_cast<int>(placed.height));
  SDL_SetWindowPosition(window, static_cast<int>(placed.left), static_cast<int>(placed.top));
}

// Gives the window the program's icon, which window managers and task bars show (on X11 SDL
// sets _NET_WM_ICON). On Windows the window class already has it, in every size the system asks
// for, from the executable's resources.
void showIcon(SDL_Window* window) {
#ifdef BRINDEL_WINDOW_ICON
  const std::optional<Image> icon = Image::decodePng(embedded::windowIcon);
  if (!icon) {
    printDiagnostic(BRINDEL_PROGRAM_NAME
                    ": the built-in window icon is not a PNG; the window has none");
    return;
  }
  // SDL takes straight alpha; the image's colours are premultiplied by it.
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(icon->width()) * icon->height());
  for (int y = 0; y < icon->height(); ++y) {
    for (int x = 0; x < icon->width(); ++x) {
      const std::uint32_t p = icon->pixel(x, y);
      const std::uint32_t a = p >> 24;
      std::uint32_t straight = 0;
      for (int shift = 0; a != 0 && shift < 24; shift += 8) {
        straight |= std::min(255u, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
      }
      pixels.push_back(a << 24 | straight);
    }
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon->width(), icon->height(), 32,
                                         icon->width() * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);  // which copies the pixels
  SDL_FreeSurface(surface);
#else
  (void)window;
#endif
}

// SDL's cursors for the program's, in the order of Window's: the arrow and the hand.
constexpr std::array<SDL_SystemCursor, 2> systemCursorIds{SDL_SYSTEM_CURSOR_ARROW,
                                                          SDL_SYSTEM_CURSOR_HAND};

// Which of systemCursorIds the window can show. SDL_CreateSystemCursor fails only where the
// platform's cursor cannot be made at all; SDL's Wayland driver makes any and fails later, when
// one its theme lacks is shown.
std::vector<bool> showableCursors(const Platform& platform, SDL_Window* window) {
  if (platform.showableCursors != nullptr) return platform.showableCursors(window, systemCursorIds);
  return std::vector<bool>(systemCursorIds.size(), true);
}

// The system's cursors for the window, null for each it cannot show; a note on stderr says why.
std::array<SDL_Cursor*, 2> systemCursors(const Platform& platform, SDL_Window* window) {
  const std::vector<bool> showable = showableCursors(platform, window);
  std::array<SDL_Cursor*, 2> cursors{};
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    const char* what = systemCursorIds[i] == SDL_SYSTEM_CURSOR_HAND ? "hand" : "arrow";
    if (!showable[i]) {
      printDiagnostic(BRINDEL_PROGRAM_NAME ": the cursor theme has no ", what,
                      " cursor, so the window keeps its default one (installing a cursor theme, "
                      "such as dmz-cursor-theme, brings it)");
      continue;
    }
    cursors[i] = SDL_CreateSystemCursor(systemCursorIds[i]);
    if (cursors[i] == nullptr) {
      printDiagnostic(BRINDEL_PROGRAM_NAME ": cannot make the ", what,
                      " cursor, so the window keeps its default one: ", SDL_GetError());
    }
  }
  return cursors;
}

}  // namespace

void exitWithError(const std::string& what) {
  printDiagnostic(BRINDEL_PROGRAM_NAME ": ", what);
#ifdef _WIN32
  // A program without a console has no stderr anyone reads; the user is told in a box instead,
  // unless whoever started it reads stderr and asked for no box (tests, scripts).
  const char* noDialog = std::getenv("BRINDEL_NO_ERROR_DIALOG");
  if (noDialog == nullptr || std::string(noDialog) != "1") {
    const std::string sentence = BRINDEL_PROGRAM_TITLE " cannot go on: " + what + ".";
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, BRINDEL_PROGRAM_TITLE, sentence.c_str(),
                             nullptr);
  }
#endif
  SDL_Quit();
  std::exit(EXIT_FAILURE);
}

Window::Window(const Platform& platform, double scale) : platform_(platform), scale_(scale) {
  if (platform.prepareWindow != nullptr) platform.prepareWindow();
  const Size wanted{std::floor(firstWindowSize.width * scale_),
                    std::floor(firstWindowSize.height * scale_)};
  const Rect placed = placementInWorkArea(wanted, EdgeInsets{});
  window_ = SDL_CreateWindow("", static_cast<int>(placed.left), static_cast<int>(placed.top),
                             static_cast<int>(placed.width), static_cast<int>(placed.height),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) exitWithError(std::string("cannot create a window: ") + SDL_GetError());
  fitFrameInWorkArea(window_, wanted);
  showIcon(window_);
  if (platform.resizeSync != nullptr) resizeSync_ = platform.resizeSync(window_);
  if (platform.launchFeedback != nullptr) launchFeedback_ = platform.launchFeedback(window_);
  SDL_ShowWindow(window_);
  SDL_GetWindowSize(window_, &size_.width, &size_.height);
  presenter_ = makePresenter(platform, window_);
  if (platform.windowHook != nullptr) hook_ = platform.windowHook(window_, scale_);
}

Window::~Window() {
  for (SDL_Cursor* c : cursors_.value_or(std::array<SDL_Cursor*, 2>{})) SDL_FreeCursor(c);
  launchFeedback_.reset();
  resizeSync_.reset();
  hook_.reset();
  presenter_.reset();
  SDL_DestroyWindow(window_);
}

Size Window::logicalSize() const { return {size_.width / scale_, size_.height / scale_}; }

// Where the drawable is denser than the window's coordinates (a compositor's scale on Wayland),
// only the drawable says by how much.
double Window::devicePixelRatio() const {
  int pixels = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &pixels, &height);
  return size_.width > 0 && pixels > 0 ? scale_ * pixels / size_.width : scale_;
}

void Window::resized(Resized size) { size_ = size; }

void Window::rescaled(double scale) {
  const Size logical = logicalSize();
  scale_ = scale;
  const Resized wanted{static_cast<int>(std::lround(logical.width * scale)),
                       static_cast<int>(std::lround(logical.height * scale))};
  if (wanted == size_) return;
  size_ = wanted;
  SDL_SetWindowSize(window_, wanted.width, wanted.height);
}

void Window::setTitle(std::string_view title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title_.c_str());
}

void Window::present(const Frame& frame) { presenter_->present(frame); }

// Cursors are looked up in the cursor theme, files and all, so they are loaded the first time
// one is shown rather than before the first frame; until then the window shows the one it
// opened with. One the theme lacks leaves the window's default cursor in its place.
void Window::showCursor(Cursor cursor) {
  if (cursor == shownCursor_) return;
  shownCursor_ = cursor;
  if (!cursors_) cursors_ = systemCursors(platform_, window_);
  SDL_Cursor* c = (*cursors_)[cursor == Cursor::hand ? 1 : 0];
  SDL_SetCursor(c != nullptr ? c : SDL_GetDefaultCursor());
}

}  // namespace brindel::sdl
