// The program's other windows on the desktop: visible top-level windows of the same window class
// whose process runs the same executable (other instances of the program among them), where
// their client areas and frames stand. Asked before the window is shown.
#include <SDL_syswm.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "sdl/window_system.hpp"
#include "win32/win32_platform.hpp"

namespace brindel::sdl {

namespace {

std::wstring classOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return {name, static_cast<std::size_t>(std::max(length, 0))};
}

// The executable `window`'s process runs; none where the process may not be asked.
std::optional<std::wstring> executableOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  const bool known = QueryFullProcessImageNameW(process, 0, path, &length) != 0;
  CloseHandle(process);
  if (!known) return std::nullopt;
  return std::wstring(path, length);
}

struct Search {
  HWND own;
  std::wstring windowClass;
  std::optional<std::wstring> executable;
  StandingWindows found;
};

void noteIfOfProgram(HWND window, Search& search) {
  if (window == search.own || !IsWindowVisible(window) || IsIconic(window)) return;
  if (classOf(window) != search.windowClass || executableOf(window) != search.executable) return;
  POINT client{0, 0};
  RECT frame{};
  if (!ClientToScreen(window, &client) || !GetWindowRect(window, &frame)) return;
  search.found.places.push_back({double(client.x), double(client.y)});
  search.found.places.push_back({double(frame.left), double(frame.top)});
  if (!search.found.titleBarHeight) search.found.titleBarHeight = double(client.y - frame.top);
}

BOOL CALLBACK visit(HWND window, LPARAM search) {
  noteIfOfProgram(window, *reinterpret_cast<Search*>(search));
  return TRUE;
}

}  // namespace

StandingWindows win32ProgramWindows(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WINDOWS);
  if (!info) return {};
  HWND own = info->info.win.window;
  Search search{own, classOf(own), executableOf(own), {}};
  if (!search.executable) return {};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace brindel::sdl
