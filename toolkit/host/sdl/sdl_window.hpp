#pragma once

#include <array>
#include <brindel/frame_loop.hpp>
#include <brindel/input.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "present/presenter.hpp"
#include "sdl/platform.hpp"
#include "sdl/sdl_input.hpp"

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace brindel::sdl {

// Ends the program with `what` on stderr, for failures it cannot go on from.
[[noreturn]] void exitWithError(const std::string& what);

// The application's window: its size and density, its pixels, its caption and its cursor. It is
// the one writer of its size and scale, each of which comes to it as an event.
class Window {
 public:
  // Made the way `platform` says, `scale` of its coordinates to a logical pixel.
  Window(const Platform& platform, double scale);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* native() const { return window_; }
  Size logicalSize() const;
  // Pixels per logical pixel.
  double devicePixelRatio() const;
  // How many of the platform's coordinates make one logical pixel.
  double platformScale() const { return scale_; }
  // The platform's own part of the window, where it has one.
  WindowHook* hook() const { return hook_.get(); }
  // Where the platform has them: the window manager's resize requests, and the desktop's
  // feedback for the launch, for whoever ends it (once; null after).
  ResizeSync* resizeSync() const { return resizeSync_.get(); }
  std::unique_ptr<LaunchFeedback> takeLaunchFeedback() { return std::move(launchFeedback_); }

  void resized(Resized size);
  // The window keeps its logical size in the new scale, which the platform may have seen to
  // already (a DPI change on Windows).
  void rescaled(double scale);

  // Shows the frame's damage on the window.
  void present(const Frame& frame);
  // Where the frames may be painted for the window to show them as they are; null where they are
  // copied. It lives as long as the window.
  PixelStorage* frameStorage() { return presenter_->frameStorage(); }
  PixelsAcrossResize pixelsAcrossResize() const { return presenter_->acrossResize(); }
  void setTitle(std::string_view title);
  void showCursor(Cursor cursor);

 private:
  const Platform& platform_;
  double scale_;
  Resized size_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<WindowHook> hook_;
  std::unique_ptr<ResizeSync> resizeSync_;
  std::unique_ptr<LaunchFeedback> launchFeedback_;
  std::string title_;
  // The arrow and the hand, loaded when one is first shown; null for one the window cannot show.
  std::optional<std::array<SDL_Cursor*, 2>> cursors_;
  Cursor shownCursor_ = Cursor::arrow;
};

}  // namespace brindel::sdl
