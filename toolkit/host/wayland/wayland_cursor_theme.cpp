// Checked against SDL 2.26.5 (Debian 12), whose Wayland driver shows a system cursor this way
// (wayland_get_system_cursor in SDL_waylandmouse.c): at the cursor's first showing it loads a
// theme with libwayland-cursor's wl_cursor_theme_load, named by XCURSOR_THEME, else by the
// desktop portal's cursor-theme setting read over D-Bus, else "default"; it looks the cursor up
// by its X name and reads the first image of what it found without looking whether it found
// anything. libwayland-cursor searches XCURSOR_PATH (by default the icon folders below
// XDG_DATA_HOME, ~/.icons and /usr/share/icons among others) and, where no folder holds a theme,
// falls back on a dozen cursors of its own, which have an arrow but no hand. So where no cursor
// theme is installed, showing the hand crashes inside SDL.
//
// The check asks libwayland-cursor the same question with the same names. A cursor's presence
// does not depend on the size asked for: a theme's file for it serves every size. Where
// XCURSOR_THEME is unset and a desktop portal names another theme, SDL loads that one while the
// check reads the default theme, and is right only as far as the two agree on the cursor.
//
// tests/e2e/cursor_theme_test.sh fails when an update changes any of this: it shows the program,
// on weston, a theme with an arrow and a hand of its own colours, one with only the arrow, and
// none at all.
#include <SDL_syswm.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstddef>
#include <cstdlib>
#include <optional>

#include "sdl/window_system.hpp"
#include "wayland/wayland_platform.hpp"
#include "wayland/wayland_shm.hpp"

namespace brindel::sdl {

namespace {

// The names SDL 2.26.5 looks the program's cursors up by.
const char* themeNameOf(SDL_SystemCursor id) {
  switch (id) {
    case SDL_SYSTEM_CURSOR_ARROW:
      return "left_ptr";
    case SDL_SYSTEM_CURSOR_HAND:
      return "hand2";
    default:
      return nullptr;
  }
}

// A size SDL itself asks for (its default); any other finds the same cursors.
constexpr int anySize = 24;

std::vector<bool> themeHas(wl_display* display, std::span<const SDL_SystemCursor> ids) {
  std::vector<bool> found(ids.size(), false);
  wl_event_queue* queue = wl_display_create_queue(display);
  wl_shm* shm = bindShm(display, queue);
  if (shm != nullptr) {
    if (wl_cursor_theme* theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), anySize, shm)) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const char* name = themeNameOf(ids[i]);
        const wl_cursor* cursor = name ? wl_cursor_theme_get_cursor(theme, name) : nullptr;
        found[i] = cursor != nullptr && cursor->image_count > 0;
      }
      wl_cursor_theme_destroy(theme);
    }
    wl_shm_destroy(shm);
  }
  wl_event_queue_destroy(queue);
  return found;
}

}  // namespace

std::vector<bool> waylandThemeHasCursors(SDL_Window* window,
                                         std::span<const SDL_SystemCursor> ids) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WAYLAND);
  if (!info) return std::vector<bool>(ids.size(), false);
  return themeHas(info->info.wl.display, ids);
}

}  // namespace brindel::sdl
