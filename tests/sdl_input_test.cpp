// The SDL host's translation of platform events, fed synthetic SDL events, alone and into the
// real application in the headless host.
#include "sdl/sdl_input.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "accessibility/window_focus.hpp"
#include "app_under_test.hpp"
#include "screen_text.hpp"
#include "sdl/platform.hpp"

namespace brindel::sdl {
namespace {

using namespace std::chrono_literals;

// Every field not set here stays zero because of the value-initialisation; `which` is the device,
// so passing SDL_TOUCH_MOUSEID makes the motion one SDL made from a finger, which the cases expect
// as Kind::touch.
SDL_Event motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

// Here `which` is the button (SDL_BUTTON_LEFT and so on) and `mouse` the device, the reverse of
// motion's naming; clicks and state stay zero.
SDL_Event button(Uint32 type, Uint8 which, int x, int y, Uint32 mouse = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.x = x;
  e.button.y = y;
  e.button.which = mouse;
  return e;
}

// Only the keycode, modifiers and repeat flag are set; the scancode stays zero, so the cases show
// translate naming keys by keysym.sym. A non-zero repeat marks a key held down.
SDL_Event key(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

// data1 and data2 carry the new width and height for SIZE_CHANGED; other window events leave them
// zero.
SDL_Event window(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

// The rest of the union stays zero, which is enough for events whose type alone decides their
// translation.
SDL_Event ofType(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// Fields left out of an expected PointerEvent take its default member values, so "press" also
// checks the default kind and button.
struct PointerCase {
  const char* name;
  SDL_Event event;
  double scale;
  PointerEvent expected;
};

// Positions are divided by the scale: (30, 41) at 2 gives (15, 20.5) and (15, 3) at 1.5 gives (10,
// 2).
TEST(SdlInput, PointerEventsInLogicalPixels) {
  using Phase = PointerEvent::Phase;
  using Kind = PointerEvent::Kind;
  using Button = PointerEvent::Button;
  const PointerCase cases[] = {
      {"motion", motion(30, 40), 1, {Phase::move, {30, 40}, Kind::mouse}},
      {"motion at 200%", motion(30, 41), 2, {Phase::move, {15, 20.5}, Kind::mouse}},
      {"press", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 7, 9), 1, {Phase::down, {7, 9}}},
      {"release at 150%",
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 15, 3),
       1.5,
       {Phase::up, {10, 2}}},
      {"touch",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2, SDL_TOUCH_MOUSEID),
       1,
       {Phase::down, {1, 2}, Kind::touch}},
      {"touch moving", motion(5, 6, SDL_TOUCH_MOUSEID), 1, {Phase::move, {5, 6}, Kind::touch}},
      {"touch lifted",
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6, SDL_TOUCH_MOUSEID),
       1,
       {Phase::up, {5, 6}, Kind::touch}},
      {"right press",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4),
       1,
       {Phase::down, {3, 4}, Kind::mouse, Button::secondary}},
      {"right release",
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 4),
       1,
       {Phase::up, {3, 4}, Kind::mouse, Button::secondary}},
      {"middle press",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 3, 4),
       1,
       {Phase::down, {3, 4}, Kind::mouse, Button::middle}},
      {"side button release",
       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 3, 4),
       1,
       {Phase::up, {3, 4}, Kind::mouse, Button::other}},
      {"second side button",
       button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 3, 4),
       1,
       {Phase::down, {3, 4}, Kind::mouse, Button::other}},
      {"pointer leaves", window(SDL_WINDOWEVENT_LEAVE), 1, {Phase::leave, {}}},
  };
  // ASSERT_NE returns from the whole test body, so a case that is not a PointerEvent stops the
  // cases after it.
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Input input = translate(c.event, c.scale);
    const auto* pointer = std::get_if<PointerEvent>(&input);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->phase, c.expected.phase);
    EXPECT_EQ(pointer->position, c.expected.position);
    EXPECT_EQ(pointer->kind, c.expected.kind);
    EXPECT_EQ(pointer->button, c.expected.button);
  }
}

// Presses held as long as a user may, as SDL delivers them, through the translation into the
// real application: a mouse's primary button counts however long it is held, a finger held for
// a long press asks for the tooltip instead, and no other button presses.
TEST(SdlInput, HeldPressesInTheApplication) {
  // `counts` says whether this press is expected to raise the application's count by one.
  struct HeldPress {
    const char* name;
    Uint32 mouse;
    Uint8 button;
    Milliseconds held;
    bool counts;
  };
  // A touch held 0.1 s counts and one held 0.6 s does not, so the touch long press lies between
  // the two; a mouse's primary button counts at every length, and other buttons never do.
  const HeldPress presses[] = {
      {"mouse, 0.1 s", 0, SDL_BUTTON_LEFT, 100ms, true},
      {"mouse, 0.6 s", 0, SDL_BUTTON_LEFT, 600ms, true},
      {"mouse, 2 s", 0, SDL_BUTTON_LEFT, 2s, true},
      {"touch, 0.1 s", SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 100ms, true},
      {"touch, 0.6 s", SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 600ms, false},
      {"touch, 2 s", SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 2s, false},
      {"right button, 0.1 s", 0, SDL_BUTTON_RIGHT, 100ms, false},
      {"right button, 2 s", 0, SDL_BUTTON_RIGHT, 2s, false},
      {"middle button, 0.1 s", 0, SDL_BUTTON_MIDDLE, 100ms, false},
  };
  const std::unique_ptr<testing::HeadlessHost> host = testing::startApplication();
  const Offset centre = testing::buttonCentre(*host);
  // The scale is 1, so the button's centre is sent as it is, cut to whole pixels by int(); pump
  // after dispatch lets the press take effect before the count is read.
  const auto send = [&](Uint32 type, const HeldPress& press) {
    const SDL_Event event = button(type, press.button, int(centre.x), int(centre.y), press.mouse);
    const Input input = translate(event, 1);
    ASSERT_TRUE(std::holds_alternative<PointerEvent>(input));
    host->loop().dispatch(std::get<PointerEvent>(input));
    host->pump();
  };
  // The running total of presses that count: after the three mouse presses and the short touch it
  // is 4, and stays 4 through the rest.
  int count = 0;
  for (const HeldPress& press : presses) {
    SCOPED_TRACE(press.name);
    send(SDL_MOUSEBUTTONDOWN, press);
    host->advance(press.held);
    send(SDL_MOUSEBUTTONUP, press);
    count += press.counts ? 1 : 0;
    // Exactly one text on screen must read the running total, so a press that counted wrongly
    // changes the number found.
    EXPECT_EQ(findText(*host, std::to_string(count)).size(), 1u) << "the count is not " << count;
    // A long press's tooltip goes before the next press.
    host->advance(3s);
  }
}

struct KeyCase {
  const char* name;
  SDL_Event event;
  KeyEvent expected;
};

// Shift from either side sets `shift`, and a letter is Key::other yet keeps it; the keypad's Enter
// is the same Key::enter as Return.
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

// A resize carries its size, in the platform's coordinates whatever the scale, so that the
// window need not read it back.
TEST(SdlInput, WindowChanges) {
  // Translated at scale 2, the resize still expects 1280x720: its size is not divided as pointer
  // positions are.
  const std::pair<SDL_Event, Input> cases[] = {
      {ofType(SDL_QUIT), Quit{}},
      {window(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 720), Resized{1280, 720}},
      {window(SDL_WINDOWEVENT_EXPOSED), Exposed{}},
  };
  for (const auto& [event, expected] : cases) {
    SCOPED_TRACE(expected.index());
    const Input input = translate(event, 2);
    // Only the alternative is compared for every case; Resized alone carries a payload to compare.
    ASSERT_EQ(input.index(), expected.index());
    if (const auto* size = std::get_if<Resized>(&expected)) {
      EXPECT_EQ(std::get<Resized>(input), *size);
    }
  }
}

TEST(SdlInput, WhatTheToolkitHasNoUseFor) {
  const SDL_Event ignored[] = {
      // RESIZED repeats what SIZE_CHANGED said before it.
      window(SDL_WINDOWEVENT_RESIZED),
      window(SDL_WINDOWEVENT_MOVED),
      ofType(SDL_TEXTINPUT),
      ofType(SDL_USEREVENT),
  };
  // translate answers std::monostate for each event it has no use for.
  for (const SDL_Event& event : ignored) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(translate(event, 1))) << event.type;
  }
}

// What the screen reader bridges tell as the window's activation.
TEST(SdlInput, WindowFocusGainedAndLost) {
  // A key event whose union bytes, read as a window event, say FOCUS_GAINED; expecting no answer
  // shows windowFocusOf looks at the type, not the window.event field alone.
  SDL_Event keyWithFocusBits = ofType(SDL_KEYDOWN);
  keyWithFocusBits.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  // true for gained, false for lost, and no answer for every other event.
  const std::pair<SDL_Event, std::optional<bool>> cases[] = {
      {window(SDL_WINDOWEVENT_FOCUS_GAINED), true},
      {window(SDL_WINDOWEVENT_FOCUS_LOST), false},
      {window(SDL_WINDOWEVENT_ENTER), std::nullopt},
      {window(SDL_WINDOWEVENT_EXPOSED), std::nullopt},
      {keyWithFocusBits, std::nullopt},
  };
  for (const auto& [event, focused] : cases)
    EXPECT_EQ(windowFocusOf(event), focused) << event.type << " " << int(event.window.event);
}

}  // namespace
}  // namespace brindel::sdl

// Outside the test namespace, so names are written in full.
TEST(PreferenceReadings, TheFirstThatSaysAThingDecidesItAndTheDefaultsTheRest) {
  using brindel::sdl::PreferenceReading;
  // The first reading: it says textScale and prefersDark, and the false it gives prefersDark still
  // decides it.
  const PreferenceReading portal{.textScale = 1.25, .prefersDark = false};
  // Says all four of its fields, but textScale and prefersDark are already decided by the reading
  // before it; only reduceMotion and doubleClickTime come from here.
  const PreferenceReading xsettings{.reduceMotion = true,
                                    .textScale = 2,
                                    .prefersDark = true,
                                    .doubleClickTime = std::chrono::milliseconds{250}};
  const std::vector<PreferenceReading> readings{portal, xsettings};
  const brindel::DesktopPreferences merged = brindel::sdl::preferencesFrom(readings);
  EXPECT_EQ(merged.textScale, 1.25);
  EXPECT_FALSE(merged.prefersDark) << "said by the first, though false";
  EXPECT_TRUE(merged.reduceMotion);
  EXPECT_EQ(merged.doubleClickTime, std::chrono::milliseconds{250});
  // hoverDelay is said by neither reading, so it keeps DesktopPreferences' default.
  EXPECT_EQ(merged.hoverDelay, brindel::DesktopPreferences{}.hoverDelay);
  // With no readings at all, every field is the default.
  EXPECT_EQ(brindel::sdl::preferencesFrom({}), brindel::DesktopPreferences{});
}
