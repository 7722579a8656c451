#include "accessibility/atspi/screen_reader_key.hpp"

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace brindel::sdl {

namespace {

// A key SDL names by where it is rather than by the character it types: its evdev code, and its
// keysym without and with Num Lock (the same but on the keypad). Screen readers match a binding
// by the hardware code of the keysym it names (Orca's where-am-I is KP_Enter's), so the code must
// be the one the desktop's keymap gives; the keypad's keysyms follow Num Lock, as X's do.
struct PlacedKey {
  SDL_Scancode scancode;
  unsigned evdev;
  KeySym keysym = NoSymbol;  // none: the keysym of the character SDL says the key types
  KeySym numLockKeysym = NoSymbol;
};

constexpr std::array placedKeys{
    PlacedKey{SDL_SCANCODE_ESCAPE, 1, XK_Escape},
    PlacedKey{SDL_SCANCODE_1, 2},
    PlacedKey{SDL_SCANCODE_2, 3},
    PlacedKey{SDL_SCANCODE_3, 4},
    PlacedKey{SDL_SCANCODE_4, 5},
    PlacedKey{SDL_SCANCODE_5, 6},
    PlacedKey{SDL_SCANCODE_6, 7},
    PlacedKey{SDL_SCANCODE_7, 8},
    PlacedKey{SDL_SCANCODE_8, 9},
    PlacedKey{SDL_SCANCODE_9, 10},
    PlacedKey{SDL_SCANCODE_0, 11},
    PlacedKey{SDL_SCANCODE_MINUS, 12},
    PlacedKey{SDL_SCANCODE_EQUALS, 13},
    PlacedKey{SDL_SCANCODE_BACKSPACE, 14, XK_BackSpace},
    PlacedKey{SDL_SCANCODE_TAB, 15, XK_Tab},
    PlacedKey{SDL_SCANCODE_Q, 16},
    PlacedKey{SDL_SCANCODE_W, 17},
    PlacedKey{SDL_SCANCODE_E, 18},
    PlacedKey{SDL_SCANCODE_R, 19},
    PlacedKey{SDL_SCANCODE_T, 20},
    PlacedKey{SDL_SCANCODE_Y, 21},
    PlacedKey{SDL_SCANCODE_U, 22},
    PlacedKey{SDL_SCANCODE_I, 23},
    PlacedKey{SDL_SCANCODE_O, 24},
    PlacedKey{SDL_SCANCODE_P, 25},
    PlacedKey{SDL_SCANCODE_LEFTBRACKET, 26},
    PlacedKey{SDL_SCANCODE_RIGHTBRACKET, 27},
    PlacedKey{SDL_SCANCODE_RETURN, 28, XK_Return},
    PlacedKey{SDL_SCANCODE_LCTRL, 29, XK_Control_L},
    PlacedKey{SDL_SCANCODE_A, 30},
    PlacedKey{SDL_SCANCODE_S, 31},
    PlacedKey{SDL_SCANCODE_D, 32},
    PlacedKey{SDL_SCANCODE_F, 33},
    PlacedKey{SDL_SCANCODE_G, 34},
    PlacedKey{SDL_SCANCODE_H, 35},
    PlacedKey{SDL_SCANCODE_J, 36},
    PlacedKey{SDL_SCANCODE_K, 37},
    PlacedKey{SDL_SCANCODE_L, 38},
    PlacedKey{SDL_SCANCODE_SEMICOLON, 39},
    PlacedKey{SDL_SCANCODE_APOSTROPHE, 40},
    PlacedKey{SDL_SCANCODE_GRAVE, 41},
    PlacedKey{SDL_SCANCODE_LSHIFT, 42, XK_Shift_L},
    PlacedKey{SDL_SCANCODE_BACKSLASH, 43},
    PlacedKey{SDL_SCANCODE_Z, 44},
    PlacedKey{SDL_SCANCODE_X, 45},
    PlacedKey{SDL_SCANCODE_C, 46},
    PlacedKey{SDL_SCANCODE_V, 47},
    PlacedKey{SDL_SCANCODE_B, 48},
    PlacedKey{SDL_SCANCODE_N, 49},
    PlacedKey{SDL_SCANCODE_M, 50},
    PlacedKey{SDL_SCANCODE_COMMA, 51},
    PlacedKey{SDL_SCANCODE_PERIOD, 52},
    PlacedKey{SDL_SCANCODE_SLASH, 53},
    PlacedKey{SDL_SCANCODE_RSHIFT, 54, XK_Shift_R},
    PlacedKey{SDL_SCANCODE_KP_MULTIPLY, 55, XK_KP_Multiply},
    PlacedKey{SDL_SCANCODE_LALT, 56, XK_Alt_L},
    PlacedKey{SDL_SCANCODE_SPACE, 57, XK_space},
    PlacedKey{SDL_SCANCODE_CAPSLOCK, 58, XK_Caps_Lock},
    PlacedKey{SDL_SCANCODE_F1, 59, XK_F1},
    PlacedKey{SDL_SCANCODE_F2, 60, XK_F2},
    PlacedKey{SDL_SCANCODE_F3, 61, XK_F3},
    PlacedKey{SDL_SCANCODE_F4, 62, XK_F4},
    PlacedKey{SDL_SCANCODE_F5, 63, XK_F5},
    PlacedKey{SDL_SCANCODE_F6, 64, XK_F6},
    PlacedKey{SDL_SCANCODE_F7, 65, XK_F7},
    PlacedKey{SDL_SCANCODE_F8, 66, XK_F8},
    PlacedKey{SDL_SCANCODE_F9, 67, XK_F9},
    PlacedKey{SDL_SCANCODE_F10, 68, XK_F10},
    PlacedKey{SDL_SCANCODE_NUMLOCKCLEAR, 69, XK_Num_Lock},
    PlacedKey{SDL_SCANCODE_SCROLLLOCK, 70, XK_Scroll_Lock},
    PlacedKey{SDL_SCANCODE_KP_7, 71, XK_KP_Home, XK_KP_7},
    PlacedKey{SDL_SCANCODE_KP_8, 72, XK_KP_Up, XK_KP_8},
    PlacedKey{SDL_SCANCODE_KP_9, 73, XK_KP_Prior, XK_KP_9},
    PlacedKey{SDL_SCANCODE_KP_MINUS, 74, XK_KP_Subtract},
    PlacedKey{SDL_SCANCODE_KP_4, 75, XK_KP_Left, XK_KP_4},
    PlacedKey{SDL_SCANCODE_KP_5, 76, XK_KP_Begin, XK_KP_5},
    PlacedKey{SDL_SCANCODE_KP_6, 77, XK_KP_Right, XK_KP_6},
    PlacedKey{SDL_SCANCODE_KP_PLUS, 78, XK_KP_Add},
    PlacedKey{SDL_SCANCODE_KP_1, 79, XK_KP_End, XK_KP_1},
    PlacedKey{SDL_SCANCODE_KP_2, 80, XK_KP_Down, XK_KP_2},
    PlacedKey{SDL_SCANCODE_KP_3, 81, XK_KP_Next, XK_KP_3},
    PlacedKey{SDL_SCANCODE_KP_0, 82, XK_KP_Insert, XK_KP_0},
    PlacedKey{SDL_SCANCODE_KP_PERIOD, 83, XK_KP_Delete, XK_KP_Decimal},
    PlacedKey{SDL_SCANCODE_NONUSBACKSLASH, 86},
    PlacedKey{SDL_SCANCODE_F11, 87, XK_F11},
    PlacedKey{SDL_SCANCODE_F12, 88, XK_F12},
    PlacedKey{SDL_SCANCODE_KP_ENTER, 96, XK_KP_Enter},
    PlacedKey{SDL_SCANCODE_RCTRL, 97, XK_Control_R},
    PlacedKey{SDL_SCANCODE_KP_DIVIDE, 98, XK_KP_Divide},
    PlacedKey{SDL_SCANCODE_PRINTSCREEN, 99, XK_Print},
    PlacedKey{SDL_SCANCODE_RALT, 100, XK_Alt_R},
    PlacedKey{SDL_SCANCODE_HOME, 102, XK_Home},
    PlacedKey{SDL_SCANCODE_UP, 103, XK_Up},
    PlacedKey{SDL_SCANCODE_PAGEUP, 104, XK_Prior},
    PlacedKey{SDL_SCANCODE_LEFT, 105, XK_Left},
    PlacedKey{SDL_SCANCODE_RIGHT, 106, XK_Right},
    PlacedKey{SDL_SCANCODE_END, 107, XK_End},
    PlacedKey{SDL_SCANCODE_DOWN, 108, XK_Down},
    PlacedKey{SDL_SCANCODE_PAGEDOWN, 109, XK_Next},
    PlacedKey{SDL_SCANCODE_INSERT, 110, XK_Insert},
    PlacedKey{SDL_SCANCODE_DELETE, 111, XK_Delete},
    PlacedKey{SDL_SCANCODE_KP_EQUALS, 117, XK_KP_Equal},
    PlacedKey{SDL_SCANCODE_PAUSE, 119, XK_Pause},
    PlacedKey{SDL_SCANCODE_LGUI, 125, XK_Super_L},
    PlacedKey{SDL_SCANCODE_RGUI, 126, XK_Super_R},
    PlacedKey{SDL_SCANCODE_APPLICATION, 127, XK_Menu},
};

// XKB's codes are evdev's moved past the 8 codes X keeps for itself.
constexpr unsigned xkbOffset = 8;

const PlacedKey* placedKeyOf(SDL_Scancode scancode) {
  const auto* found =
      std::find_if(placedKeys.begin(), placedKeys.end(),
                   [scancode](const PlacedKey& k) { return k.scancode == scancode; });
  return found != placedKeys.end() ? found : nullptr;
}

// X keysyms of Unicode characters: Latin-1 as itself, everything else in the Unicode block.
KeySym keysymOfCharacter(char32_t character) {
  if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
    return character;
  return 0x01000000 | character;
}

// SDL's keycode of a character key is the character its layout types without Shift.
char32_t typedCharacter(const SDL_Keysym& key) {
  auto character = static_cast<char32_t>(key.sym);
  const bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
  if (upper && character < 0x80) character = static_cast<char32_t>(std::toupper(int(character)));
  return character;
}

bool typesCharacter(SDL_Keycode sym) { return sym >= 0x20 && (sym & SDLK_SCANCODE_MASK) == 0; }

KeySym keysymOf(const SDL_Keysym& key, const PlacedKey* placed) {
  if (placed != nullptr && placed->keysym != NoSymbol) {
    if (placed->numLockKeysym != NoSymbol && (key.mod & KMOD_NUM) != 0)
      return placed->numLockKeysym;
    return placed->keysym;
  }
  return typesCharacter(key.sym) ? keysymOfCharacter(typedCharacter(key)) : NoSymbol;
}

// X's modifier mask, as a key listener's bindings name modifiers.
unsigned modifiersOf(Uint16 mod) {
  unsigned mask = 0;
  if ((mod & KMOD_SHIFT) != 0) mask |= ShiftMask;
  if ((mod & KMOD_CAPS) != 0) mask |= LockMask;
  if ((mod & KMOD_CTRL) != 0) mask |= ControlMask;
  if ((mod & KMOD_ALT) != 0) mask |= Mod1Mask;
  if ((mod & KMOD_NUM) != 0) mask |= Mod2Mask;
  if ((mod & KMOD_GUI) != 0) mask |= Mod4Mask;
  return mask;
}

std::string utf8Of(char32_t character) {
  std::string text;
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    text += static_cast<char>(0xc0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3f));
  } else if (character < 0x10000) {
    text += static_cast<char>(0xe0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (character & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | (character >> 18));
    text += static_cast<char>(0x80 | ((character >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (character & 0x3f));
  }
  return text;
}

// What a screen reader echoes for a key: a printable character as typed, any other key (Tab,
// Return, space, the arrows) by its X keysym's name, as GTK's bridge sends it. Orca speaks the
// event's string, so "\t" would be heard as nothing.
std::string echoedKey(const SDL_Keysym& key, KeySym keysym) {
  if (typesCharacter(key.sym) && key.sym != SDLK_SPACE) return utf8Of(typedCharacter(key));
  const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr;
  return name != nullptr ? name : "";
}

}  // namespace

atk::SnoopedKey screenReaderKeyOf(const SDL_KeyboardEvent& key) {
  const PlacedKey* placed = placedKeyOf(key.keysym.scancode);
  const KeySym keysym = keysymOf(key.keysym, placed);
  return {.press = key.type == SDL_KEYDOWN,
          .modifiers = modifiersOf(key.keysym.mod),
          .keysym = static_cast<unsigned>(keysym),
          .keycode = placed != nullptr ? placed->evdev + xkbOffset : 0,
          .time = key.timestamp,
          .text = echoedKey(key.keysym, keysym)};
}

}  // namespace brindel::sdl
