// Keys as a screen reader's key listeners get them from the toolkit's own key events: the same
// keysym and hardware code as the X server's keymap gives the key, since a screen reader matches
// its bindings by the code of the keysym each names. Runs on an X server of its own
// (with_xvfb.sh), whose keymap is the oracle, through SDL's X11 driver, whose keycodes are what
// the toolkit hears.
#include "accessibility/atspi/screen_reader_key.hpp"

#include <gtest/gtest.h>

#include <string>

// After GoogleTest, whose own names X's macros (None) would replace.
#include <X11/X.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace brindel::sdl {
namespace {

class ScreenReaderKey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display: run under with_xvfb.sh";
  }
  static void TearDownTestSuite() {
    if (display != nullptr) XCloseDisplay(display);
    SDL_Quit();
  }

  static atk::SnoopedKey keyOf(SDL_Scancode scancode, Uint16 mod = KMOD_NONE,
                               Uint32 type = SDL_KEYDOWN) {
    SDL_KeyboardEvent event{};
    event.type = type;
    event.timestamp = 1234;
    event.keysym.scancode = scancode;
    event.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.keysym.mod = mod;
    return screenReaderKeyOf(event);
  }

  static inline Display* display = nullptr;
};

// Every key the toolkit names has the X server's hardware code and, without modifiers, the
// keysym the server's keymap gives that code first.
TEST_F(ScreenReaderKey, EveryPlacedKeyIsTheXServersOwn) {
  int placed = 0;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const atk::SnoopedKey key = keyOf(static_cast<SDL_Scancode>(s));
    if (key.keycode == 0) continue;
    ++placed;
    const KeySym server = XkbKeycodeToKeysym(display, static_cast<KeyCode>(key.keycode), 0, 0);
    EXPECT_EQ(key.keysym, server) << SDL_GetScancodeName(static_cast<SDL_Scancode>(s)) << ": "
                                  << XKeysymToString(key.keysym) << " where the server has "
                                  << XKeysymToString(server) << " on code " << key.keycode;
  }
  EXPECT_GT(placed, 100);
}

struct KeyCase {
  SDL_Scancode scancode;
  Uint16 mod;
  const char* keysym;  // X's name
  std::string text;    // what a screen reader echoes
  unsigned modifiers;  // X's mask
};

// The keys a screen reader's user presses most, with Num Lock off and on, and modifiers.
TEST_F(ScreenReaderKey, NamesKeysAsTheXServerDoes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, "KP_Enter", "KP_Enter", 0},
      {SDL_SCANCODE_KP_8, KMOD_NONE, "KP_Up", "KP_Up", 0},
      {SDL_SCANCODE_KP_8, KMOD_NUM, "KP_8", "KP_8", Mod2Mask},
      {SDL_SCANCODE_KP_7, KMOD_NONE, "KP_Home", "KP_Home", 0},
      {SDL_SCANCODE_KP_0, KMOD_NONE, "KP_Insert", "KP_Insert", 0},
      {SDL_SCANCODE_INSERT, KMOD_NONE, "Insert", "Insert", 0},
      {SDL_SCANCODE_TAB, KMOD_NONE, "Tab", "Tab", 0},
      {SDL_SCANCODE_SPACE, KMOD_NONE, "space", "space", 0},
      {SDL_SCANCODE_RETURN, KMOD_NONE, "Return", "Return", 0},
      {SDL_SCANCODE_A, KMOD_NONE, "a", "a", 0},
      {SDL_SCANCODE_A, KMOD_LSHIFT, "A", "A", ShiftMask},
      {SDL_SCANCODE_A, KMOD_CAPS, "A", "A", LockMask},
      {SDL_SCANCODE_H, KMOD_LCTRL | KMOD_LALT, "h", "h", ControlMask | Mod1Mask},
      {SDL_SCANCODE_F1, KMOD_RGUI, "F1", "F1", Mod4Mask},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    const atk::SnoopedKey key = keyOf(c.scancode, c.mod);
    EXPECT_EQ(key.keysym, XStringToKeysym(c.keysym));
    EXPECT_EQ(key.keycode, XKeysymToKeycode(display, key.keysym));
    EXPECT_EQ(key.text, c.text);
    EXPECT_EQ(key.modifiers, c.modifiers);
    EXPECT_TRUE(key.press);
    EXPECT_EQ(key.time, 1234U);
  }
}

// With Num Lock on, the keypad's keys are the server's second level.
TEST_F(ScreenReaderKey, KeypadFollowsNumLockAsTheServerDoes) {
  for (SDL_Scancode s : {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_9,
                         SDL_SCANCODE_KP_PERIOD}) {
    const atk::SnoopedKey key = keyOf(s, KMOD_NUM);
    EXPECT_EQ(key.keysym, XkbKeycodeToKeysym(display, static_cast<KeyCode>(key.keycode), 0, 1))
        << SDL_GetScancodeName(s);
  }
}

TEST_F(ScreenReaderKey, ReleaseIsNoPress) {
  EXPECT_FALSE(keyOf(SDL_SCANCODE_TAB, KMOD_NONE, SDL_KEYUP).press);
}

}  // namespace
}  // namespace brindel::sdl
