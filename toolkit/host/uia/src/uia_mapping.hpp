#pragma once

#include <array>
#include <brindel/semantics.hpp>
#include <cstdint>
#include <string>
#include <vector>

// What UI Automation is told about a semantics node, in plain C++ so that it is tested beside
// the rest of the toolkit: the providers (uia_providers.cpp) only wrap these answers in COM.
namespace brindel::uia {

// UI Automation's numbers, as Windows' UIAutomationClient.h defines them; MinGW-w64 10's headers
// lack most of them.
namespace ids {
constexpr int buttonControl = 50000;
constexpr int textControl = 50020;
constexpr int windowControl = 50032;
constexpr int headingLevelNone = 80050;
constexpr int headingLevel1 = 80051;
constexpr int liveOff = 0;
constexpr int livePolite = 1;
constexpr int invokePattern = 10000;
constexpr int automationPropertyChangedEvent = 20004;
constexpr int focusChangedEvent = 20005;
constexpr int controlTypeProperty = 30003;
constexpr int nameProperty = 30005;
constexpr int hasKeyboardFocusProperty = 30008;
constexpr int isKeyboardFocusableProperty = 30009;
constexpr int isEnabledProperty = 30010;
constexpr int automationIdProperty = 30011;
constexpr int isControlElementProperty = 30016;
constexpr int isContentElementProperty = 30017;
constexpr int frameworkIdProperty = 30024;
constexpr int liveSettingProperty = 30135;
constexpr int headingLevelProperty = 30173;
// A runtime id's first number when the provider makes up the rest (UiaAppendRuntimeId).
constexpr int appendRuntimeId = 3;
}  // namespace ids

// A property's value as UI Automation carries it: nothing (the default applies), a number, a
// truth or a string.
struct PropertyValue {
  enum class Kind : std::uint8_t { none, number, truth, text };
  Kind kind = Kind::none;
  int number = 0;
  bool truth = false;
  std::string text{};
  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

int controlTypeOf(SemanticsRole role);
// `propertyId` of `node`, or none for a property UI Automation should answer itself.
PropertyValue propertyOf(const SemanticsNode& node, int propertyId);
// Whether the node offers the Invoke pattern: it can be activated.
bool invokes(const SemanticsNode& node);

// Unique among the window's elements for as long as the node lives, as UI Automation asks: the
// node's id, which is never used again within the program's frame loop, split in two halves.
std::array<int, 3> runtimeIdOf(SemanticsId id);

// UI Automation's NavigateDirection, in its order.
enum class Direction : std::uint8_t { parent, nextSibling, previousSibling, firstChild, lastChild };
// The node in `direction` from `id` in reading order, or 0 for none (a top-level node's parent
// is the window's host, which UI Automation finds itself).
SemanticsId navigate(const SemanticsTree& tree, SemanticsId id, Direction direction);

// Where the window's client area is on the screen, in pixels, and how dense.
struct WindowPlacement {
  int left = 0;
  int top = 0;
  double devicePixelRatio = 1;
};

// UI Automation's rectangle: screen pixels, as left, top, width and height.
struct ScreenRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};
ScreenRect screenBoundsOf(const SemanticsNode& node, const WindowPlacement& placement);
// The deepest node whose bounds hold the screen point, or 0 for none.
SemanticsId nodeAtScreenPoint(const SemanticsTree& tree, const WindowPlacement& placement, double x,
                              double y);

// What a frame's changes are to tell listening clients: that the window's elements came or went
// (its children invalidated, so that a client that read the window before its first tree reads
// it again), the name of a live node that changed (UIA_NamePropertyId changed), and the node
// that took focus.
struct Event {
  enum class Kind : std::uint8_t { childrenInvalidated, liveNameChanged, focused };
  Kind kind;
  SemanticsId node;
  friend bool operator==(const Event&, const Event&) = default;
};
std::vector<Event> eventsOf(const SemanticsUpdate& update);

}  // namespace brindel::uia
