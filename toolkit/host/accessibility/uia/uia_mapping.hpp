#pragma once

#include <array>
#include <brindel/semantics.hpp>
#include <cstdint>
#include <string>
#include <vector>

// What UI Automation is told about a semantics node, in plain C++ so that it is tested beside
// the rest of the toolkit: the providers (uia_bridge.cpp) only wrap these answers in COM.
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
constexpr int liveRegionChangedEvent = 20024;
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
// `propertyId` of `node` in `tree`, or none for a property UI Automation should answer itself;
// keyboard focus only while the window is active (`hasFocus`).
PropertyValue propertyOf(const SemanticsTree& tree, const SemanticsNode& node, int propertyId,
                         WindowActivity window);
// What test tools and users' scripts find an element by, the same in every run: the path of
// roles from the window down, each with its place among its siblings of that role
// ("window1/text2" for the second text in the first window). Node ids cannot serve: they count
// boxes in the order they first made a node, which a rebuild or another start-up order changes.
std::string automationIdOf(const SemanticsTree& tree, SemanticsId id);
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
// it again), the name of a live node that changed (UIA_NamePropertyId changed), the node that
// took focus, and the update's announcements (UIA_LiveRegionChangedEventId, on which Narrator and
// NVDA read the node's name although it lacks focus): the toolkit paces those, so that a burst of
// changes is read as its first and its last, not as a queue of every one.
//
// A live node's change is not also raised as UiaRaiseNotificationEvent (Windows 10 1709 and
// later). Both readers speak notifications as well as live-region events, and nothing ties the
// two together, so the new count would be spoken twice. A notification carries a string of its
// own for news that no element shows ("saved"); the count is on the screen, and the live-region
// event has the reader read the element itself, which stays in the tree to be reviewed again.
// The live-region event also works on every Windows the program runs on, where the notification
// needs a function that may be missing (Wine 8's UIAutomationCore.dll lacks it too).
struct Event {
  enum class Kind : std::uint8_t {
    childrenInvalidated,
    liveNameChanged,
    liveRegionChanged,
    focused
  };
  Kind kind;
  SemanticsId node;
  friend bool operator==(const Event&, const Event&) = default;
};
std::vector<Event> eventsOf(const SemanticsUpdate& update);

}  // namespace brindel::uia
