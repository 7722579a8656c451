#include "sdl_window.hpp"

#include <algorithm>
#include <brindel/image.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <span>
#include <vector>

#include "x11_visual.hpp"

#ifdef BRINDEL_WINDOW_ICON
namespace brindel::embedded {
// The PNG that BRINDEL_WINDOW_ICON names, built in by CMake.
extern const std::span<const unsigned char> windowIcon;
}  // namespace brindel::embedded
#endif

namespace brindel::sdl {

namespace {

constexpr int initialWidth = 800;
constexpr int initialHeight = 600;

// Where the platform itself works in physical pixels (a DPI-aware Windows program), how many of
// them make one logical pixel; elsewhere 1, and any density shows in the drawable's size instead.
double platformScaleOf(int display) {
#ifdef _WIN32
  float dpi = 0;
  if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) == 0 && dpi > 0) return dpi / 96.0;
#else
  (void)display;
#endif
  return 1.0;
}

// Gives the window the program's icon, which window managers and task bars show (on X11 SDL
// sets _NET_WM_ICON). On Windows the window class already has it, in every size the system asks
// for, from the executable's resources.
void showIcon(SDL_Window* window) {
#ifdef BRINDEL_WINDOW_ICON
  const std::optional<Image> icon = Image::decodePng(embedded::windowIcon);
  if (!icon) {
    std::cerr << "brindel-demo: the built-in window icon is not a PNG; the window has none\n";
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

}  // namespace

void exitWithError(const std::string& what) {
  std::cerr << "brindel-demo: " << what << std::endl;
#ifdef _WIN32
  // A program without a console has no stderr anyone reads; the user is told in a box instead,
  // unless whoever started it reads stderr and asked for no box (tests, scripts).
  const char* noDialog = std::getenv("BRINDEL_NO_ERROR_DIALOG");
  if (noDialog == nullptr || std::string(noDialog) != "1") {
    const std::string sentence = "Brindel Demo cannot go on: " + what + ".";
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Brindel Demo", sentence.c_str(), nullptr);
  }
#endif
  SDL_Quit();
  std::exit(EXIT_FAILURE);
}

Window::Window(std::optional<double> desktopScale)
    : scale_(desktopScale.value_or(platformScaleOf(0))) {
#ifdef BRINDEL_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string(driver) == "x11") chooseWindowVisual();
#endif
  window_ = SDL_CreateWindow(
      "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(initialWidth * scale_),
      static_cast<int>(initialHeight * scale_), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) exitWithError(std::string("cannot create a window: ") + SDL_GetError());
  showIcon(window_);
  presenter_ = presenterFor(window_);
#ifdef _WIN32
  hook_ =
      std::make_unique<Win32WindowHook>(window_, static_cast<unsigned>(std::lround(scale_ * 96)));
#endif
}

Window::~Window() {
  for (SDL_Cursor* c : cursors_) SDL_FreeCursor(c);
#ifdef _WIN32
  hook_.reset();
#endif
  presenter_.reset();
  SDL_DestroyWindow(window_);
}

Size Window::logicalSize() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w / scale_, h / scale_};
}

double Window::devicePixelRatio() const {
  int w = 0;
  int h = 0;
  int pixels = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowSizeInPixels(window_, &pixels, &h);
  return w > 0 && pixels > 0 ? scale_ * pixels / w : scale_;
}

bool Window::takeScaleChange() {
#ifdef _WIN32
  if (!hook_->takeDpiChange()) return false;
  scale_ = hook_->dpi() / 96.0;
  return true;
#else
  // Elsewhere the scale is the desktop's (setDesktopScale), the same on every display.
  return false;
#endif
}

void Window::duringSizeMove(std::function<void()> step) {
#ifdef _WIN32
  hook_->duringSizeMove(std::move(step));
#else
  // SDL's wait returns for every step of a move or resize.
  (void)step;
#endif
}

void Window::setDesktopScale(double scale) {
  const Size logical = logicalSize();
  scale_ = scale;
  SDL_SetWindowSize(window_, static_cast<int>(std::lround(logical.width * scale)),
                    static_cast<int>(std::lround(logical.height * scale)));
}

void Window::setTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void Window::present(const Frame& frame) { presenter_->present(frame); }

// Cursors are looked up in the cursor theme, files and all, so each is loaded the first time it
// is shown rather than before the first frame; until then the window shows the one it opened
// with.
void Window::showCursor(Cursor cursor) {
  if (cursor == shownCursor_) return;
  shownCursor_ = cursor;
  if (SDL_Cursor* c = loadedCursor(cursor)) SDL_SetCursor(c);
}

SDL_Cursor* Window::loadedCursor(Cursor cursor) {
  SDL_Cursor*& c = cursors_[cursor == Cursor::hand ? 1 : 0];
  if (c == nullptr) {
    c = SDL_CreateSystemCursor(cursor == Cursor::hand ? SDL_SYSTEM_CURSOR_HAND
                                                      : SDL_SYSTEM_CURSOR_ARROW);
  }
  return c;
}

}  // namespace brindel::sdl
