#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// The window messages a desktop program must answer that SDL 2.26.5 answers for a game, or not at
// all. Installed in front of SDL's window procedure, which still sees every other message.
//  - Moving and resizing: Windows runs its own modal loop inside DefWindowProc while the user
//    drags a border or the title bar, and SDL's wait does not return until the button is let go.
//    The procedure still runs at each step, so the loop's turn is run from here: every step is
//    laid out and shown at its size, and timers and animations keep running.
//  - DPI changes: SDL keeps the client size in pixels when the window's DPI changes, so a window
//    dragged onto a 200% monitor would be half as large. The window takes the size Windows
//    suggests for the new DPI instead, and the scale follows it.
//  - Accessibility: WM_GETOBJECT goes to whoever answers object requests (a screen reader's
//    bridge), and on to SDL when it does not answer.
//  - The desktop's settings: Windows tells every top-level window of a change, in
//    WM_SETTINGCHANGE (system parameters, the registry's accessibility and theme settings) and
//    WM_SYSCOLORCHANGE (the system's colours, which high contrast sets); SDL tells the program of
//    neither.
class Win32WindowHook final : public WindowHook {
 public:
  // `dpi` is the one the window was made for.
  Win32WindowHook(SDL_Window* window, unsigned dpi);
  ~Win32WindowHook() override;
  Win32WindowHook(const Win32WindowHook&) = delete;
  Win32WindowHook& operator=(const Win32WindowHook&) = delete;

  // `step` is one turn of the host's loop, run on the UI thread at each step of a move or resize
  // the system's own loop runs, and never while another runs.
  void duringSizeMove(std::function<void()> step) override;
  // Told the new scale at each DPI change, by which time the window has its new size.
  void onRescale(std::function<void(double)> rescaled) override;
  // Told of each WM_SETTINGCHANGE and WM_SYSCOLORCHANGE, before SDL sees it.
  void onDesktopSettingsChange(std::function<void()> changed) override;
  // WM_GETOBJECT's wParam and lParam; the result for the window procedure to return, or nothing
  // to pass the message on.
  using ObjectRequestAnswer =
      std::function<std::optional<std::intptr_t>(std::uintptr_t wParam, std::intptr_t lParam)>;
  void answerObjectRequests(ObjectRequestAnswer answer);
  // The HWND.
  void* handle() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindel::sdl
