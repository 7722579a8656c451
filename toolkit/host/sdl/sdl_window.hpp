#pragma once

#include <array>
#include <brindel/frame_loop.hpp>
#include <brindel/input.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "present/presenter.hpp"
#ifdef _WIN32
#include "win32/win32_window_hook.hpp"
#endif

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// Ends the program with `what` on stderr, for failures it cannot go on from.
[[noreturn]] void exitWithError(const std::string& what);

// The application's window: its size and density, its pixels, its caption and its cursor.
class Window {
 public:
  // `desktopScale`, where the desktop states one (X11's Xft.dpi), is how many pixels make one
  // logical pixel; elsewhere the display's density decides.
  explicit Window(std::optional<double> desktopScale);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* native() const { return window_; }
  Size logicalSize() const;
  // Pixels per logical pixel.
  double devicePixelRatio() const;
  // How many of the platform's coordinates make one logical pixel.
  double platformScale() const { return scale_; }
  // True once after the platform changed the window's density itself (Windows: a DPI change,
  // by which time the window has its new size); logicalSize and devicePixelRatio follow it.
  bool takeScaleChange();
  // `step` is one turn of the host's loop, for platforms that run loops of their own while the
  // user moves or resizes the window (Windows).
  void duringSizeMove(std::function<void()> step);
#ifdef _WIN32
  Win32WindowHook& hook() { return *hook_; }
#endif
  // The desktop's scale changed: the window keeps its logical size in the new pixels.
  void setDesktopScale(double scale);

  // Copies the frame's damage to the window and shows it.
  void present(const Frame& frame);
  void setTitle(const std::string& title);
  void showCursor(Cursor cursor);

 private:
  double scale_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
#ifdef _WIN32
  std::unique_ptr<Win32WindowHook> hook_;
#endif
  std::string title_;
  // The arrow and the hand, loaded when one is first shown; null for one the window cannot show.
  std::optional<std::array<SDL_Cursor*, 2>> cursors_;
  Cursor shownCursor_ = Cursor::arrow;
};

}  // namespace brindel::sdl
