#include "sdl/sdl_input.hpp"

namespace brindel::sdl {

namespace {

// SDL reports touches as mouse events too, marked with a reserved mouse id. SDL 2.26.5 has no
// pen events of its own: a pen arrives as the mouse, with mouse id 0 (Windows' pen messages, X's
// core pointer, Wayland's tablet tool), so no event from it is ever a pen's here.
PointerEvent::Kind kindOf(Uint32 mouseId) {
  return mouseId == SDL_TOUCH_MOUSEID ? PointerEvent::Kind::touch : PointerEvent::Kind::mouse;
}

// SDL's left button is the primary one: for a left-handed user, X maps the buttons before SDL
// sees them, and Windows sends the left button's messages for the right one.
PointerEvent::Button buttonOf(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return PointerEvent::Button::primary;
    case SDL_BUTTON_RIGHT:
      return PointerEvent::Button::secondary;
    case SDL_BUTTON_MIDDLE:
      return PointerEvent::Button::middle;
    default:
      return PointerEvent::Button::other;
  }
}

KeyEvent::Key keyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_TAB:
      return KeyEvent::Key::tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyEvent::Key::enter;
    case SDLK_SPACE:
      return KeyEvent::Key::space;
    case SDLK_ESCAPE:
      return KeyEvent::Key::escape;
    default:
      return KeyEvent::Key::other;
  }
}

Offset logical(int x, int y, double scale) { return {x / scale, y / scale}; }

Input translateWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_LEAVE:
      return PointerEvent{PointerEvent::Phase::leave, {}};
    // SIZE_CHANGED comes for every change, from the user or the program; RESIZED only for the
    // former and after it, so it would say the same again.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return Resized{event.data1, event.data2};
    case SDL_WINDOWEVENT_EXPOSED:
      return Exposed{};
    default:
      return {};
  }
}

}  // namespace

Input translate(const SDL_Event& event, double platformScale) {
  switch (event.type) {
    case SDL_QUIT:
      return Quit{};
    case SDL_MOUSEMOTION:
      return PointerEvent{PointerEvent::Phase::move,
                          logical(event.motion.x, event.motion.y, platformScale),
                          kindOf(event.motion.which)};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return PointerEvent{
          event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Phase::down : PointerEvent::Phase::up,
          logical(event.button.x, event.button.y, platformScale), kindOf(event.button.which),
          buttonOf(event.button.button)};
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return KeyEvent{event.type == SDL_KEYDOWN ? KeyEvent::Phase::down : KeyEvent::Phase::up,
                      keyOf(event.key.keysym.sym), (event.key.keysym.mod & KMOD_SHIFT) != 0,
                      event.key.repeat != 0};
    case SDL_WINDOWEVENT:
      return translateWindowEvent(event.window);
    default:
      return {};
  }
}

}  // namespace brindel::sdl
