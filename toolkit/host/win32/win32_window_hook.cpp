#include "win32/win32_window_hook.hpp"

#include <SDL_syswm.h>
#include <windows.h>

#include <algorithm>
#include <brindel/timers.hpp>
#include <cmath>
#include <string>
#include <utility>

#include "sdl/sdl_window.hpp"
#include "sdl/window_system.hpp"
#include "win32/win32_platform.hpp"

namespace brindel::sdl {

namespace {

// Not in every SDK's headers: Windows 10 1703 and later.
constexpr UINT getDpiScaledSizeMessage = 0x02E4;
constexpr UINT dpiChangedMessage = 0x02E0;
constexpr UINT_PTR sizeMoveTimer = 0xB41D;
// Inside Windows' own loop for a move or a resize, the program's frames come at the toolkit's
// pace, as they do outside it.
constexpr UINT sizeMoveTick =
    std::max(UINT{USER_TIMER_MINIMUM}, static_cast<UINT>(Animations::frameInterval.count()));
const wchar_t* const hookProperty = L"Brindel.WindowHook";

using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Windows 10 1607 and later; elsewhere no per-monitor DPI changes come, so none is needed.
AdjustForDpi adjustWindowRectForDpi() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<AdjustForDpi>(
                      reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")))
                : nullptr;
}

HWND windowHandle(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WINDOWS);
  if (!info) exitWithError(std::string("cannot reach the window's handle: ") + SDL_GetError());
  return info->info.win.window;
}

}  // namespace

struct Win32WindowHook::State {
  State(HWND window, unsigned windowDpi) : hwnd(window), dpi(windowDpi) {}

  HWND hwnd;
  WNDPROC sdlProcedure = nullptr;
  AdjustForDpi adjustForDpi = adjustWindowRectForDpi();
  unsigned dpi;
  std::function<void(double)> rescaled;
  std::function<void()> settingsChanged;
  bool inSizeMove = false;
  bool stepping = false;
  std::function<void()> step;
  ObjectRequestAnswer answerObjectRequest;

  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<State*>(GetPropW(hwnd, hookProperty));
    return state->handle(message, wParam, lParam);
  }

  LRESULT passOn(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(sdlProcedure, hwnd, message, wParam, lParam);
  }

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_ENTERSIZEMOVE:
        inSizeMove = true;
        SetTimer(hwnd, sizeMoveTimer, sizeMoveTick, nullptr);
        break;
      case WM_EXITSIZEMOVE:
        inSizeMove = false;
        KillTimer(hwnd, sizeMoveTimer);
        break;
      case WM_TIMER:
        if (wParam != sizeMoveTimer) break;
        runStep();
        return 0;
      case WM_WINDOWPOSCHANGED: {
        // SDL turns this into its resize events; the step after it shows the new size at once,
        // rather than at the next tick.
        const LRESULT result = passOn(message, wParam, lParam);
        runStep();
        return result;
      }
      case getDpiScaledSizeMessage:
        if (adjustForDpi == nullptr) break;
        scaleWindowSize(static_cast<unsigned>(wParam), *reinterpret_cast<SIZE*>(lParam));
        return TRUE;
      case WM_GETOBJECT:
        if (!answerObjectRequest) break;
        if (auto answer = answerObjectRequest(wParam, lParam)) return *answer;
        break;
      case dpiChangedMessage:
        takeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
      case WM_SETTINGCHANGE:
      case WM_SYSCOLORCHANGE:
        if (settingsChanged) settingsChanged();
        break;
      default:
        break;
    }
    return passOn(message, wParam, lParam);
  }

  void runStep() {
    if (!inSizeMove || stepping || !step) return;
    stepping = true;
    step();
    stepping = false;
  }

  // Windows asks, before a DPI change, how large the whole window should be at the new DPI: the
  // client area keeps its logical size, and the frame is whatever the new DPI draws it at.
  void scaleWindowSize(unsigned newDpi, SIZE& size) const {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT frame{};
    adjustForDpi(&frame, style, FALSE, exStyle, dpi);
    const SIZE client = scaled(
        {size.cx - (frame.right - frame.left), size.cy - (frame.bottom - frame.top)}, newDpi, dpi);
    RECT window{0, 0, client.cx, client.cy};
    adjustForDpi(&window, style, FALSE, exStyle, newDpi);
    size = {window.right - window.left, window.bottom - window.top};
  }

  // The rectangle Windows suggests keeps the window where it was on the screen, as Microsoft asks
  // of per-monitor aware programs. Its size is the one asked for above where Windows asks; where
  // it does not (per-monitor awareness of the first version), or draws the frame at another
  // size than it said, the client area is set right after, so that it keeps its logical size.
  void takeDpi(unsigned newDpi, const RECT& suggested) {
    if (newDpi == 0 || newDpi == dpi) return;
    const SIZE wanted = scaled(clientSize(), newDpi, dpi);
    dpi = newDpi;
    if (rescaled) rescaled(dpi / 96.0);
    SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE got = clientSize();
    if (got.cx == wanted.cx && got.cy == wanted.cy) return;
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left + wanted.cx - got.cx,
                 frame.bottom - frame.top + wanted.cy - got.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  SIZE clientSize() const {
    RECT client{};
    GetClientRect(hwnd, &client);
    return {client.right, client.bottom};
  }

  static SIZE scaled(SIZE size, unsigned to, unsigned from) {
    return {MulDiv(size.cx, static_cast<int>(to), static_cast<int>(from)),
            MulDiv(size.cy, static_cast<int>(to), static_cast<int>(from))};
  }
};

Win32WindowHook::Win32WindowHook(SDL_Window* window, unsigned dpi)
    : state_(std::make_unique<State>(windowHandle(window), dpi)) {
  SetPropW(state_->hwnd, hookProperty, state_.get());
  state_->sdlProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(state_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&State::procedure)));
}

Win32WindowHook::~Win32WindowHook() {
  SetWindowLongPtrW(state_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state_->sdlProcedure));
  KillTimer(state_->hwnd, sizeMoveTimer);
  RemovePropW(state_->hwnd, hookProperty);
}

void Win32WindowHook::duringSizeMove(std::function<void()> step) { state_->step = std::move(step); }

void Win32WindowHook::answerObjectRequests(ObjectRequestAnswer answer) {
  state_->answerObjectRequest = std::move(answer);
}

void* Win32WindowHook::handle() const { return state_->hwnd; }

void Win32WindowHook::onRescale(std::function<void(double)> rescaled) {
  state_->rescaled = std::move(rescaled);
}

void Win32WindowHook::onDesktopSettingsChange(std::function<void()> changed) {
  state_->settingsChanged = std::move(changed);
}

std::unique_ptr<WindowHook> win32WindowHook(SDL_Window* window, double scale) {
  return std::make_unique<Win32WindowHook>(window, static_cast<unsigned>(std::lround(scale * 96)));
}

namespace {

class DisplayScale final : public ScaleSource {
 public:
  double scale() const override {
    float dpi = 0;
    return SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi > 0 ? dpi / 96.0 : 1.0;
  }
  void watchWith(EventWait&, std::function<void(double)>) override {}
};

}  // namespace

std::unique_ptr<ScaleSource> win32DisplayScale() { return std::make_unique<DisplayScale>(); }

}  // namespace brindel::sdl
