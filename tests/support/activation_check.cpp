// Shows a window on SDL's Wayland driver the way the program does (made hidden, then shown) and
// says whether SDL took XDG_ACTIVATION_TOKEN out of the environment, as the activation protocol
// asks of whoever uses the token; for wayland_activation_test.sh.
//   activation-check    prints "unset" or "kept"
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

int main() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "activation-check: SDL cannot start on Wayland: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("activation-check", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 200, 100, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "activation-check: no window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_ShowWindow(window);
  std::puts(std::getenv("XDG_ACTIVATION_TOKEN") == nullptr ? "unset" : "kept");
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
