// The least a program can do to follow its window's size on SDL2: at every size it fills SDL's
// window surface with one colour and presents it. bench/run.sh drives it through the same resize
// sweep as our program, as the yardstick for what presenting a resized window costs.
#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace {

void fillAndPresent(SDL_Window* window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFA, 0xFA, 0xFA));
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int main() {
  SDL_SetMainReady();
  // As our program does: no OpenGL behind the window surface.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("Minimal Surface", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 800, 600, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return 1;
  fillAndPresent(window);
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0 && event.type != SDL_QUIT) {
    if (event.type != SDL_WINDOWEVENT) continue;
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      fillAndPresent(window);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
