#pragma once

#include <atk/atk.h>

#include <brindel/semantics.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the AT-SPI bridge tells screen readers about the semantics tree, in plain C++ so that it
// is tested beside the rest of the toolkit: atk_bridge.cpp only hands these answers to ATK's
// objects and signals. The numbers are ATK's own enumerations (ATK 2.46, Debian 12); nothing
// here makes an object or needs GLib's main context.
namespace brindel::atk {

// Which of the bridge's object types stands for a node, and so which of ATK's interfaces a
// client is offered besides extents: a window's, text to read, or an action to take.
enum class ObjectKind : std::uint8_t { window, text, button };
ObjectKind objectKindOf(SemanticsRole role);
AtkRole roleOf(SemanticsRole role);

// The states of a node's object, focused only while the window is active (`hasFocus`); `node` is
// null for one whose node has left the tree, which is defunct.
std::vector<AtkStateType> statesOf(const SemanticsNode* node, WindowActivity window);
// The object's attributes, as name and value.
std::vector<std::pair<std::string, std::string>> attributesOf(const SemanticsNode& node);
// The object's name: the node's own, without its value, which the text interface reads.
std::string nameOf(const SemanticsNode* node);
// The application's: its first window's.
std::string applicationNameOf(const SemanticsTree* tree);

// ATK's extents: the node's pixels, from the screen's top left, the window's or the parent's.
PixelRect extentsOf(const SemanticsTree& tree, const SemanticsNode& node,
                    const WindowPlacement& placement, AtkCoordType coordinates);

// A button's actions as ATK numbers them: one, which activates it.
inline constexpr std::string_view clickAction = "click";
inline constexpr int actionCount = 1;
// What a client's request asks of the toolkit, or nothing where the node does not offer it (a
// disabled button does not activate, a node that takes no focus is not given it).
std::optional<SemanticsActionRequest> actionRequest(const SemanticsNode* node, int index);
std::optional<SemanticsActionRequest> focusRequest(const SemanticsNode* node);

// Character offsets into a node's text, [start, end).
struct TextRange {
  int start = 0;
  int end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};
// The part of a text of `length` characters that a client asked for: an end past the text or
// below 0 is the text's end; a start below 0 its start.
TextRange textBetween(int length, int start, int end);
// The unit around `offset`: a character, or all of the text for any larger unit, since a static
// text is one line and one sentence.
TextRange textAround(int length, int offset, AtkTextGranularity granularity);
AtkTextGranularity granularityOf(AtkTextBoundary boundary);

// Whether a listener registered for `registered` ("object:", "object:state-changed", ...) hears
// `event`. Clients name events in either spelling ("state-changed" or "StateChanged").
bool listensTo(std::string_view registered, std::string_view event);
// Whether the screen readers listening hear announcements, from the registry's list of
// listeners as (bus name, event). A reader that listens for objects shown and not for
// announcements misses them, and is shown a notification instead.
enum class Announcements : std::uint8_t { heard, missed };
Announcements announcementsOf(std::span<const std::pair<std::string, std::string>> listeners);

// What a notification shown for an announcement of `text` says in a screen reader's list of
// notifications, which holds every program's: the program's name for people, then the text.
std::string notificationRecordOf(std::string_view program, std::string_view text);

// What a frame's changes are to tell the objects' listeners, in the order they are to be told:
// every change as it happened, and the update's announcements, which the toolkit has paced, after
// them.
struct Signal {
  enum class Kind : std::uint8_t {
    removed,            // "children-changed::remove" on the parent at `index`; then defunct
    added,              // "children-changed::add" on the parent at `index`
    textRemoved,        // "text-remove" of all of the old `text`
    textInserted,       // "text-insert" of all of the new `text`
    nameChanged,        // the accessible name's notification
    announced,          // "announcement" of `text`
    notificationShown,  // a notification with `text` shown, for readers that miss announcements
    stateChanged,       // `state` now `on`
    activated,          // the window's "activate" when `on`, else its "deactivate"
    boundsChanged,      // "bounds-changed" with the node's screen extents
  };
  Kind kind;
  SemanticsId node = 0;
  SemanticsId parent = 0;  // for children changed: 0 for the application
  int index = 0;
  std::string text{};
  AtkStateType state = ATK_STATE_INVALID;
  bool on = false;
  friend bool operator==(const Signal&, const Signal&) = default;
};
// `before` is the tree the update replaces, null for the first: clients learn of the first tree
// by asking, and signals are for what changes after. Focus moved while another window is active
// is told when this one is activated.
std::vector<Signal> signalsOf(const SemanticsTree* before, const SemanticsUpdate& update,
                              Announcements announcements, WindowActivity window);
// What the window's activation or deactivation tells, in GTK's order: activated, the window is
// active and then its focused node has focus, which a screen reader speaks after the window;
// deactivated, the focused node loses focus and then the window is no longer active.
std::vector<Signal> windowActivitySignals(const SemanticsTree& tree, WindowActivity window);

}  // namespace brindel::atk
