// The SDL host's translation of platform events, fed synthetic SDL events.
#include "sdl_input.hpp"

#include <gtest/gtest.h>

namespace brindel::sdl {
namespace {

SDL_Event motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint32 mouse = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  e.button.which = mouse;
  return e;
}

SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

SDL_Event window(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  return e;
}

SDL_Event ofType(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

struct PointerCase {
  const char* name;
  SDL_Event event;
  double scale;
  PointerEvent expected;
};

TEST(SdlInput, PointerEventsInLogicalPixels) {
  using Phase = PointerEvent::Phase;
  using Device = PointerEvent::Device;
  const PointerCase cases[] = {
      {"motion", motion(30, 40), 1, {Phase::move, {30, 40}, Device::mouse}},
      {"motion at 200%", motion(30, 41), 2, {Phase::move, {15, 20.5}, Device::mouse}},
      {"press", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 9), 1, {Phase::down, {7, 9}}},
      {"release at 150%",
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 15, 3),
       1.5,
       {Phase::up, {10, 2}}},
      {"touch",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2, SDL_TOUCH_MOUSEID),
       1,
       {Phase::down, {1, 2}, Device::touch}},
      {"touch moving", motion(5, 6, SDL_TOUCH_MOUSEID), 1, {Phase::move, {5, 6}, Device::touch}},
      {"pointer leaves", window(SDL_WINDOWEVENT_LEAVE), 1, {Phase::leave, {}}},
  };
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Input input = translate(c.event, c.scale);
    const auto* pointer = std::get_if<PointerEvent>(&input);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->phase, c.expected.phase);
    EXPECT_EQ(pointer->position, c.expected.position);
    EXPECT_EQ(pointer->device, c.expected.device);
  }
}

struct KeyCase {
  const char* name;
  SDL_Event event;
  KeyEvent expected;
};

TEST(SdlInput, KeysTheToolkitKnows) {
  using Phase = KeyEvent::Phase;
  using Key = KeyEvent::Key;
  const KeyCase cases[] = {
      {"tab", key(SDL_KEYDOWN, SDLK_TAB), {Phase::down, Key::tab}},
      {"shift tab", key(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT), {Phase::down, Key::tab, true}},
      {"return", key(SDL_KEYUP, SDLK_RETURN), {Phase::up, Key::enter}},
      {"keypad enter", key(SDL_KEYDOWN, SDLK_KP_ENTER), {Phase::down, Key::enter}},
      {"held space",
       key(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1),
       {Phase::down, Key::space, false, true}},
      {"escape", key(SDL_KEYUP, SDLK_ESCAPE), {Phase::up, Key::escape}},
      {"a letter", key(SDL_KEYDOWN, SDLK_a, KMOD_RSHIFT), {Phase::down, Key::other, true}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Input input = translate(c.event, 1);
    const auto* k = std::get_if<KeyEvent>(&input);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->phase, c.expected.phase);
    EXPECT_EQ(k->key, c.expected.key);
    EXPECT_EQ(k->shift, c.expected.shift);
    EXPECT_EQ(k->repeat, c.expected.repeat);
  }
}

TEST(SdlInput, WindowChanges) {
  const std::pair<SDL_Event, WindowChange> cases[] = {
      {ofType(SDL_QUIT), WindowChange::quit},
      {window(SDL_WINDOWEVENT_SIZE_CHANGED), WindowChange::resized},
      {window(SDL_WINDOWEVENT_EXPOSED), WindowChange::exposed},
  };
  for (const auto& [event, expected] : cases) {
    const Input input = translate(event, 1);
    ASSERT_TRUE(std::holds_alternative<WindowChange>(input)) << int(expected);
    EXPECT_EQ(std::get<WindowChange>(input), expected);
  }
}

TEST(SdlInput, WhatTheToolkitHasNoUseFor) {
  const SDL_Event ignored[] = {
      // Material controls answer the primary button only.
      button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1),
      button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 1),
      // RESIZED repeats what SIZE_CHANGED said before it.
      window(SDL_WINDOWEVENT_RESIZED),
      window(SDL_WINDOWEVENT_MOVED),
      ofType(SDL_TEXTINPUT),
      ofType(SDL_USEREVENT),
  };
  for (const SDL_Event& event : ignored) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(translate(event, 1))) << event.type;
  }
}

}  // namespace
}  // namespace brindel::sdl
