// The program's other windows on the X server: the top-level windows of the same WM_CLASS (other
// instances of the program too), where they stand and how tall a title bar the window manager
// gives them. Asked on SDL's own connection before the window is mapped, so that the window
// manager sees the window where it is to stand from the start.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdl/window_system.hpp"
#include "x11/x11_platform.hpp"

namespace brindel::sdl {

namespace {

struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};
template <typename T>
using XPointer = std::unique_ptr<T, XFreeDeleter>;

// A window may go between being listed and being asked about: each question then fails and the
// window is left out, rather than the error ending the program (SDL's handler passes errors on to
// Xlib's, which exits).
int ignoreError(Display*, XErrorEvent*) { return 0; }

struct WindowClass {
  std::string name;
  std::string className;
  friend bool operator==(const WindowClass&, const WindowClass&) = default;
};

std::optional<WindowClass> classOf(Display* display, ::Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return std::nullopt;
  WindowClass result{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
  XFree(hint.res_name);
  XFree(hint.res_class);
  return result;
}

// The 32-bit items of a window's property of `type`; none where it is unset.
std::vector<unsigned long> propertyItems(Display* display, ::Window window, const char* property,
                                         Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(display, property, False);
  if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actualType, &format, &count,
                         &remaining, &data) != Success) {
    return {};
  }
  const XPointer<unsigned char> owned(data);
  if (data == nullptr || actualType != type || format != 32) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  return {items, items + count};
}

// The clients the window manager manages (_NET_CLIENT_LIST), or, where none says so, the root's
// children, which are the clients themselves when nothing frames them.
std::vector<::Window> topLevelWindows(Display* display, ::Window root) {
  std::vector<unsigned long> managed = propertyItems(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
  if (!managed.empty()) return {managed.begin(), managed.end()};
  ::Window rootReturn = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0) return {};
  const XPointer<::Window> owned(children);
  return {children, children + count};
}

// Where `window`, shown, stands: its client area's top left corner and, where the window
// manager says how it frames it (_NET_FRAME_EXTENTS), its frame's, and the frame's top.
struct Standing {
  Offset client;
  Offset frame;
  std::optional<double> titleBarHeight;
};

std::optional<Standing> standingOf(Display* display, ::Window root, ::Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  if (attributes.map_state != IsViewable) return std::nullopt;
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) return std::nullopt;
  const Offset client{double(x), double(y)};
  const std::vector<unsigned long> extents =
      propertyItems(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (extents.size() != 4) return Standing{client, client, std::nullopt};
  // Left, right, top, bottom.
  const Offset frame = client - Offset{double(extents[0]), double(extents[2])};
  return Standing{client, frame, double(extents[2])};
}

StandingWindows standingWindowsLike(Display* display, ::Window own) {
  const ::Window root = DefaultRootWindow(display);
  const std::optional<WindowClass> ownClass = classOf(display, own);
  if (!ownClass) return {};
  StandingWindows result;
  for (const ::Window window : topLevelWindows(display, root)) {
    if (window == own || classOf(display, window) != ownClass) continue;
    const std::optional<Standing> standing = standingOf(display, root, window);
    if (!standing) continue;
    result.places.push_back(standing->client);
    if (standing->frame != standing->client) result.places.push_back(standing->frame);
    if (!result.titleBarHeight) result.titleBarHeight = standing->titleBarHeight;
  }
  return result;
}

}  // namespace

StandingWindows x11ProgramWindows(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return {};
  Display* display = info->info.x11.display;
  XSync(display, False);
  auto* previous = XSetErrorHandler(ignoreError);
  StandingWindows standing = standingWindowsLike(display, info->info.x11.window);
  XSync(display, False);
  XSetErrorHandler(previous);
  return standing;
}

}  // namespace brindel::sdl
