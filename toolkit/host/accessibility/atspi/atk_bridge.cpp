#include "accessibility/atspi/atk_bridge.hpp"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The GObject types below are C, in the shape GObject's macros give them.
namespace brindel::atk {

namespace {

// Long enough for a bus that starts on demand, short enough that a hung one costs nothing the
// user notices: the bridge itself would wait 25 s on it, on the UI thread.
constexpr guint busTimeoutMs = 2000;

AtkBridge::State* active = nullptr;

}  // namespace

struct AtkBridge::State {
  explicit State(Host h) : host(std::move(h)) {}
  ~State();

  Host host;
  AtkObject* application = nullptr;
  std::map<SemanticsId, AtkObject*> objects;
  std::shared_ptr<const SemanticsTree> tree;
  bool windowFocused = false;
  bool started = false;
  GCancellable* lookup = g_cancellable_new();
  guint lookupTimeout = 0;
  std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> snoopers;
  guint nextSnooper = 1;
  // The last live region's change shown as a notification, alive until the next one: a screen
  // reader reads it only after the event has reached it.
  AtkObject* notification = nullptr;
  guint activationIdle = 0;
  // The accessibility bus, kept from the look-up: its registry says which events each screen
  // reader listens to, and tells when that changes.
  GDBusConnection* registry = nullptr;
  GCancellable* asking = g_cancellable_new();
  std::vector<guint> registrySignals;
  // Whether a screen reader that hears a notification shown does not hear announcements; not
  // until the registry has said so.
  bool announcementsMissed = false;

  const SemanticsNode* node(SemanticsId id) const { return tree ? tree->find(id) : nullptr; }
  // The object of a node of the current tree, made the first time anyone asks for it.
  AtkObject* object(SemanticsId id);
  AtkObject* parentOf(const SemanticsNode& node) {
    return node.parent != 0 ? object(node.parent) : application;
  }
  std::span<const SemanticsId> childrenOf(SemanticsId id) const {
    if (id == 0) return tree ? std::span(tree->roots()) : std::span<const SemanticsId>{};
    const SemanticsNode* n = node(id);
    return n ? std::span(n->children) : std::span<const SemanticsId>{};
  }
  // The object of the top-level node (the window) that a node is in.
  AtkObject* windowOf(const SemanticsNode& n) {
    const SemanticsNode* top = &n;
    while (const SemanticsNode* up = node(top->parent)) top = up;
    return object(top->id);
  }
  void post(SemanticsId id, SemanticsAction action) {
    if (host.requests != nullptr) host.requests->post({id, action});
  }

  void lookUpBus();
  void startBridge(GDBusConnection* bus);
  void stopLookingUp();
  void watchListeners();
  void askForListeners();
  void listenersAnswered(GVariant* reply);
  void notifyRemoved(const SemanticsTree& before, SemanticsId id);
  void notifyAdded(SemanticsId id);
  void notifyChange(const SemanticsTree* before, const SemanticsChange& change);
  void notifyWindowsActive(bool active);
  void screenReaderListens();
  void showNotification(AtkObject* window, const std::string& text);
};

}  // namespace brindel::atk

using brindel::LiveRegion;
using brindel::SemanticsAction;
using brindel::SemanticsId;
using brindel::SemanticsNode;
using brindel::SemanticsRole;
using State = brindel::atk::AtkBridge::State;

extern "C" {

// The application: the root ATK hands the bridge, whose children are the windows.
struct BrindelApplication {
  AtkObject parent;
  State* state;
  gchar* name;
};
struct BrindelApplicationClass {
  AtkObjectClass parent;
};
G_DEFINE_TYPE(BrindelApplication, brindel_application, ATK_TYPE_OBJECT)

// A node of the semantics tree, with extents. Its subtypes add what each kind of node does: a
// window, text to read, an action to take. The bridge offers a client an interface only where
// the object's type implements it.
struct BrindelNode {
  AtkObject parent;
  State* state;
  SemanticsId id;
  gchar* name;  // the last name handed out, which the caller does not own
};
struct BrindelNodeClass {
  AtkObjectClass parent;
};
static void brindel_node_component_init(AtkComponentIface* iface);
G_DEFINE_TYPE_WITH_CODE(BrindelNode, brindel_node, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, brindel_node_component_init))

struct BrindelWindowNode {
  BrindelNode parent;
};
struct BrindelWindowNodeClass {
  BrindelNodeClass parent;
};
static void brindel_window_node_window_init(AtkWindowIface*) {}
G_DEFINE_TYPE_WITH_CODE(BrindelWindowNode, brindel_window_node, brindel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, brindel_window_node_window_init))

struct BrindelTextNode {
  BrindelNode parent;
};
struct BrindelTextNodeClass {
  BrindelNodeClass parent;
};
static void brindel_text_node_text_init(AtkTextIface* iface);
G_DEFINE_TYPE_WITH_CODE(BrindelTextNode, brindel_text_node, brindel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, brindel_text_node_text_init))

struct BrindelButtonNode {
  BrindelNode parent;
};
struct BrindelButtonNodeClass {
  BrindelNodeClass parent;
};
static void brindel_button_node_action_init(AtkActionIface* iface);
G_DEFINE_TYPE_WITH_CODE(BrindelButtonNode, brindel_button_node, brindel_node_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, brindel_button_node_action_init))

// A live region's change, presented to screen readers that speak no announcement: a notification
// shown, holding a label with the text. The notification is nobody's child, so that reviewing the
// window does not read it as one more line.
struct BrindelNotification {
  AtkObject parent;
  AtkRole role;      // the notification, or its label
  AtkObject* above;  // the window, owned; for the label, the notification, which owns the label
  AtkObject* label;  // the notification's one child
  gchar* text;       // the label's
};
struct BrindelNotificationClass {
  AtkObjectClass parent;
};
G_DEFINE_TYPE(BrindelNotification, brindel_notification, ATK_TYPE_OBJECT)

}  // extern "C"

namespace {

BrindelNode* asNode(gpointer object) { return reinterpret_cast<BrindelNode*>(object); }

const SemanticsNode* nodeOf(gpointer object) {
  BrindelNode* n = asNode(object);
  return n->state->node(n->id);
}

AtkRole roleOf(SemanticsRole role) {
  switch (role) {
    case SemanticsRole::window:
      return ATK_ROLE_FRAME;
    case SemanticsRole::heading:
      return ATK_ROLE_HEADING;
    case SemanticsRole::text:
      return ATK_ROLE_LABEL;
    case SemanticsRole::button:
      return ATK_ROLE_PUSH_BUTTON;
  }
  return ATK_ROLE_UNKNOWN;
}

GType typeFor(SemanticsRole role) {
  switch (role) {
    case SemanticsRole::window:
      return brindel_window_node_get_type();
    case SemanticsRole::heading:
    case SemanticsRole::text:
      return brindel_text_node_get_type();
    case SemanticsRole::button:
      return brindel_button_node_get_type();
  }
  return brindel_node_get_type();
}

// What a node reads as: its name, and its value after it where it has one.
std::string textOf(const SemanticsNode& node) {
  return node.value.empty() ? node.name : node.name + " " + node.value;
}

AtkAttributeSet* withAttribute(AtkAttributeSet* set, const char* name, const std::string& value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value.c_str());
  return g_slist_prepend(set, attribute);
}

// --- the application

gint applicationChildCount(AtkObject* object) {
  return static_cast<gint>(
      reinterpret_cast<BrindelApplication*>(object)->state->childrenOf(0).size());
}

AtkObject* applicationChild(AtkObject* object, gint index) {
  State* state = reinterpret_cast<BrindelApplication*>(object)->state;
  const auto roots = state->childrenOf(0);
  if (index < 0 || static_cast<std::size_t>(index) >= roots.size()) return nullptr;
  return static_cast<AtkObject*>(
      g_object_ref(state->object(roots[static_cast<std::size_t>(index)])));
}

const gchar* applicationName(AtkObject* object) {
  auto* application = reinterpret_cast<BrindelApplication*>(object);
  const auto roots = application->state->childrenOf(0);
  const SemanticsNode* window = roots.empty() ? nullptr : application->state->node(roots.front());
  // Kept until the next call: the window's node may be gone by then. Not set as the object's
  // name, which would tell every client of a change each time one asks.
  g_free(application->name);
  application->name = g_strdup(window ? window->name.c_str() : "");
  return application->name;
}

// --- every node

const gchar* nodeName(AtkObject* object) {
  BrindelNode* n = asNode(object);
  const SemanticsNode* node = nodeOf(object);
  g_free(n->name);
  n->name = g_strdup(node ? node->name.c_str() : "");
  return n->name;
}

AtkObject* nodeParent(AtkObject* object) {
  const SemanticsNode* node = nodeOf(object);
  return node ? asNode(object)->state->parentOf(*node) : nullptr;
}

gint nodeChildCount(AtkObject* object) {
  return static_cast<gint>(asNode(object)->state->childrenOf(asNode(object)->id).size());
}

AtkObject* nodeChild(AtkObject* object, gint index) {
  State* state = asNode(object)->state;
  const auto children = state->childrenOf(asNode(object)->id);
  if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
  return static_cast<AtkObject*>(
      g_object_ref(state->object(children[static_cast<std::size_t>(index)])));
}

gint nodeIndexInParent(AtkObject* object) {
  State* state = asNode(object)->state;
  const SemanticsNode* node = nodeOf(object);
  if (node == nullptr) return -1;
  const auto siblings = state->childrenOf(node->parent);
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == node->id) return static_cast<gint>(i);
  return -1;
}

AtkRole nodeRole(AtkObject* object) {
  const SemanticsNode* node = nodeOf(object);
  return node ? roleOf(node->role) : ATK_ROLE_INVALID;
}

AtkStateSet* nodeStates(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  const SemanticsNode* node = nodeOf(object);
  if (node == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  atk_state_set_add_state(states, ATK_STATE_SHOWING);
  if (node->enabled) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (node->focusable) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (node->focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  if (node->role == SemanticsRole::window) {
    atk_state_set_add_state(states, ATK_STATE_RESIZABLE);
    if (asNode(object)->state->windowFocused) atk_state_set_add_state(states, ATK_STATE_ACTIVE);
  }
  return states;
}

AtkAttributeSet* nodeAttributes(AtkObject* object) {
  const SemanticsNode* node = nodeOf(object);
  AtkAttributeSet* set = nullptr;
  if (node == nullptr) return set;
  if (node->headingLevel > 0) set = withAttribute(set, "level", std::to_string(node->headingLevel));
  if (node->liveRegion == LiveRegion::polite) {
    set = withAttribute(set, "live", "polite");
    set = withAttribute(set, "container-live", "polite");
  }
  return set;
}

// --- extents

void nodeExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coordinates) {
  *x = *y = *width = *height = 0;
  State* state = asNode(component)->state;
  const SemanticsNode* node = nodeOf(component);
  if (node == nullptr || !state->host.placement) return;
  const brindel::atk::WindowPlacement place = state->host.placement();
  const brindel::PixelRect r = node->deviceBounds(place.devicePixelRatio);
  *x = r.left;
  *y = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  if (coordinates == ATK_XY_SCREEN) {
    *x += place.left;
    *y += place.top;
  } else if (coordinates == ATK_XY_PARENT && node->parent != 0) {
    if (const SemanticsNode* parent = state->node(node->parent)) {
      const brindel::PixelRect p = parent->deviceBounds(place.devicePixelRatio);
      *x -= p.left;
      *y -= p.top;
    }
  }
}

gboolean nodeGrabFocus(AtkComponent* component) {
  const SemanticsNode* node = nodeOf(component);
  if (node == nullptr || !node->actions.contains(SemanticsAction::focus)) return FALSE;
  asNode(component)->state->post(node->id, SemanticsAction::focus);
  return TRUE;
}

// --- text

gchar* textBetween(AtkText* text, gint start, gint end) {
  const SemanticsNode* node = nodeOf(text);
  if (node == nullptr) return g_strdup("");
  const std::string all = textOf(*node);
  const glong length = g_utf8_strlen(all.c_str(), -1);
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start < 0) start = 0;
  if (start >= end) return g_strdup("");
  return g_utf8_substring(all.c_str(), start, end);
}

gint textLength(AtkText* text) {
  const SemanticsNode* node = nodeOf(text);
  return node ? static_cast<gint>(g_utf8_strlen(textOf(*node).c_str(), -1)) : 0;
}

gint textCaret(AtkText*) { return 0; }

gunichar textCharacter(AtkText* text, gint offset) {
  gchar* one = textBetween(text, offset, offset + 1);
  const gunichar c = *one ? g_utf8_get_char(one) : 0;
  g_free(one);
  return c;
}

// A static text is one line and one sentence: any unit larger than a character is all of it.
gchar* textAround(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                  gint* end) {
  const gint length = textLength(text);
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    *start = std::clamp(offset, 0, length);
    *end = std::min(*start + 1, length);
  } else {
    *start = 0;
    *end = length;
  }
  return textBetween(text, *start, *end);
}

gchar* textAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return textAround(
      text, offset,
      boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR : ATK_TEXT_GRANULARITY_LINE,
      start, end);
}

// --- the button's action

gint actionCount(AtkAction*) { return 1; }

const gchar* actionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

gboolean actionDo(AtkAction* action, gint index) {
  const SemanticsNode* node = nodeOf(action);
  if (index != 0 || node == nullptr || !node->enabled) return FALSE;
  asNode(action)->state->post(node->id, SemanticsAction::activate);
  return TRUE;
}

// --- a notification

BrindelNotification* asNotification(gpointer object) {
  return reinterpret_cast<BrindelNotification*>(object);
}

// The notification is named by nothing, the label by the text: a screen reader speaks the
// notification with the labels in it, and keeps those labels' text in its history, except where
// it repeats the notification's own name.
const gchar* notificationName(AtkObject* object) {
  const gchar* text = asNotification(object)->text;
  return text != nullptr ? text : "";
}

AtkRole notificationRole(AtkObject* object) { return asNotification(object)->role; }

AtkObject* notificationParent(AtkObject* object) { return asNotification(object)->above; }

gint notificationChildCount(AtkObject* object) {
  return asNotification(object)->label != nullptr ? 1 : 0;
}

AtkObject* notificationChild(AtkObject* object, gint index) {
  AtkObject* label = asNotification(object)->label;
  return index == 0 && label != nullptr ? static_cast<AtkObject*>(g_object_ref(label)) : nullptr;
}

gint notificationIndexInParent(AtkObject* object) {
  return asNotification(object)->role == ATK_ROLE_LABEL ? 0 : -1;
}

AtkStateSet* notificationStates(AtkObject*) {
  AtkStateSet* states = atk_state_set_new();
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  atk_state_set_add_state(states, ATK_STATE_SHOWING);
  return states;
}

// --- the util class: what ATK's bridge asks of the toolkit as a whole

AtkObject* utilRoot() { return brindel::atk::active ? brindel::atk::active->application : nullptr; }
const gchar* utilToolkitName() { return "Brindel"; }
const gchar* utilToolkitVersion() { return BRINDEL_VERSION; }

guint utilAddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  if (brindel::atk::active == nullptr) return 0;
  const guint id = brindel::atk::active->nextSnooper++;
  brindel::atk::active->snoopers[id] = {listener, data};
  return id;
}

void utilRemoveKeyListener(guint id) {
  if (brindel::atk::active != nullptr) brindel::atk::active->snoopers.erase(id);
}

// ATK's own way of hooking the signals its bridge turns into events.
using AddGlobalEventListener = guint (*)(GSignalEmissionHook listener, const gchar* eventType);
AddGlobalEventListener atkAddGlobalEventListener = nullptr;

// ATK's bridge (at-spi2-atk 2.46, Debian 12) hooks ATK's signals only once the registry has
// listed a screen reader that listens, a moment after the bridge started or when one comes;
// what is emitted before reaches nobody. Its hook on a window's activation is the sign that a
// screen reader now listens.
guint utilAddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
  const guint id = atkAddGlobalEventListener(listener, eventType);
  if (id != 0 && brindel::atk::active != nullptr &&
      g_strcmp0(eventType, "Atk:AtkWindow:activate") == 0)
    brindel::atk::active->screenReaderListens();
  return id;
}

void installUtil() {
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  if (util->add_global_event_listener != nullptr &&
      util->add_global_event_listener != utilAddGlobalEventListener) {
    atkAddGlobalEventListener = util->add_global_event_listener;
    util->add_global_event_listener = utilAddGlobalEventListener;
  }
  util->get_root = utilRoot;
  util->get_toolkit_name = utilToolkitName;
  util->get_toolkit_version = utilToolkitVersion;
  util->add_key_event_listener = utilAddKeyListener;
  util->remove_key_event_listener = utilRemoveKeyListener;
}

}  // namespace

extern "C" {

static void brindel_application_init(BrindelApplication* application) {
  application->state = nullptr;
  application->name = nullptr;
}
static void brindel_application_finalize(GObject* object) {
  g_free(reinterpret_cast<BrindelApplication*>(object)->name);
  G_OBJECT_CLASS(brindel_application_parent_class)->finalize(object);
}
static void brindel_application_class_init(BrindelApplicationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = brindel_application_finalize;
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->get_n_children = applicationChildCount;
  object->ref_child = applicationChild;
  object->get_name = applicationName;
}

static void brindel_notification_init(BrindelNotification* notification) {
  notification->role = ATK_ROLE_NOTIFICATION;
  notification->above = nullptr;
  notification->label = nullptr;
  notification->text = nullptr;
}
static void brindel_notification_finalize(GObject* object) {
  BrindelNotification* notification = asNotification(object);
  g_free(notification->text);
  if (notification->label != nullptr) g_object_unref(notification->label);
  if (notification->role == ATK_ROLE_NOTIFICATION && notification->above != nullptr)
    g_object_unref(notification->above);
  G_OBJECT_CLASS(brindel_notification_parent_class)->finalize(object);
}
static void brindel_notification_class_init(BrindelNotificationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = brindel_notification_finalize;
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->get_name = notificationName;
  object->get_role = notificationRole;
  object->get_parent = notificationParent;
  object->get_n_children = notificationChildCount;
  object->ref_child = notificationChild;
  object->get_index_in_parent = notificationIndexInParent;
  object->ref_state_set = notificationStates;
}

static void brindel_node_init(BrindelNode* node) {
  node->state = nullptr;
  node->id = 0;
  node->name = nullptr;
}
static void brindel_node_finalize(GObject* object) {
  g_free(asNode(object)->name);
  G_OBJECT_CLASS(brindel_node_parent_class)->finalize(object);
}
static void brindel_node_class_init(BrindelNodeClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = brindel_node_finalize;
  AtkObjectClass* object = ATK_OBJECT_CLASS(klass);
  object->get_name = nodeName;
  object->get_parent = nodeParent;
  object->get_n_children = nodeChildCount;
  object->ref_child = nodeChild;
  object->get_index_in_parent = nodeIndexInParent;
  object->get_role = nodeRole;
  object->ref_state_set = nodeStates;
  object->get_attributes = nodeAttributes;
}
static void brindel_node_component_init(AtkComponentIface* iface) {
  iface->get_extents = nodeExtents;
  iface->grab_focus = nodeGrabFocus;
}

static void brindel_window_node_init(BrindelWindowNode*) {}
static void brindel_window_node_class_init(BrindelWindowNodeClass*) {}

static void brindel_text_node_init(BrindelTextNode*) {}
static void brindel_text_node_class_init(BrindelTextNodeClass*) {}
static void brindel_text_node_text_init(AtkTextIface* iface) {
  iface->get_text = textBetween;
  iface->get_character_count = textLength;
  iface->get_caret_offset = textCaret;
  iface->get_character_at_offset = textCharacter;
  iface->get_string_at_offset = textAround;
  iface->get_text_at_offset = textAtOffset;
}

static void brindel_button_node_init(BrindelButtonNode*) {}
static void brindel_button_node_class_init(BrindelButtonNodeClass*) {}
static void brindel_button_node_action_init(AtkActionIface* iface) {
  iface->get_n_actions = actionCount;
  iface->get_name = actionName;
  iface->do_action = actionDo;
}

}  // extern "C"

namespace brindel::atk {

AtkObject* AtkBridge::State::object(SemanticsId id) {
  if (auto it = objects.find(id); it != objects.end()) return it->second;
  const SemanticsNode* n = node(id);
  auto* made =
      static_cast<AtkObject*>(g_object_new(typeFor(n ? n->role : SemanticsRole::text), nullptr));
  asNode(made)->state = this;
  asNode(made)->id = id;
  atk_object_initialize(made, nullptr);
  objects.emplace(id, made);
  return made;
}

AtkBridge::State::~State() {
  stopLookingUp();
  g_object_unref(lookup);
  g_cancellable_cancel(asking);
  g_object_unref(asking);
  for (guint signal : registrySignals) g_dbus_connection_signal_unsubscribe(registry, signal);
  if (registry != nullptr) {
    g_dbus_connection_close(registry, nullptr, nullptr, nullptr);
    g_object_unref(registry);
  }
  if (started) atk_bridge_adaptor_cleanup();
  if (notification != nullptr) g_object_unref(notification);
  if (activationIdle != 0) g_source_remove(activationIdle);
  for (auto& [id, object] : objects) g_object_unref(object);
  if (application != nullptr) g_object_unref(application);
  if (active == this) active = nullptr;
}

void AtkBridge::State::stopLookingUp() {
  g_cancellable_cancel(lookup);
  if (lookupTimeout != 0) g_source_remove(lookupTimeout);
  lookupTimeout = 0;
}

// The accessibility bus is found through the session bus, then joined once as a test, all
// without blocking: only when it answers does the bridge, which would block, start.
void AtkBridge::State::lookUpBus() {
  lookupTimeout = g_timeout_add(
      busTimeoutMs,
      [](gpointer data) -> gboolean {
        auto* state = static_cast<State*>(data);
        state->lookupTimeout = 0;
        g_cancellable_cancel(state->lookup);
        return G_SOURCE_REMOVE;
      },
      this);
  g_bus_get(
      G_BUS_TYPE_SESSION, lookup,
      [](GObject*, GAsyncResult* result, gpointer data) {
        GDBusConnection* session = g_bus_get_finish(result, nullptr);
        if (session == nullptr) return;  // no session bus: nobody to tell, and nothing to wait for
        auto* state = static_cast<State*>(data);
        g_dbus_connection_call(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, busTimeoutMs, state->lookup,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              GVariant* reply =
                  g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
              if (reply == nullptr) return;
              const gchar* address = nullptr;
              g_variant_get(reply, "(&s)", &address);
              auto* state = static_cast<State*>(data);
              g_dbus_connection_new_for_address(
                  address,
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, state->lookup,
                  [](GObject*, GAsyncResult* result, gpointer data) {
                    GDBusConnection* bus =
                        g_dbus_connection_new_for_address_finish(result, nullptr);
                    if (bus == nullptr) return;
                    static_cast<State*>(data)->startBridge(bus);
                  },
                  state);
              g_variant_unref(reply);
            },
            state);
        g_object_unref(session);
      },
      this);
}

void AtkBridge::State::startBridge(GDBusConnection* bus) {
  stopLookingUp();
  if (started || registry != nullptr) {
    g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
    g_object_unref(bus);
    return;
  }
  registry = bus;
  active = this;
  installUtil();
  application = static_cast<AtkObject*>(g_object_new(brindel_application_get_type(), nullptr));
  reinterpret_cast<BrindelApplication*>(application)->state = this;
  atk_object_set_role(application, ATK_ROLE_APPLICATION);
  // Fails quietly, and leaves the program as it was, when the registry is not there.
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
  started = true;
  if (host.ready) host.ready();
}

namespace {

// Whether a listener registered for `registered` ("object:", "object:state-changed", ...) hears
// `event`. Clients name events in either spelling ("state-changed" or "StateChanged").
bool listensTo(std::string_view registered, std::string_view event) {
  const auto plain = [](std::string_view name) {
    std::string out;
    for (char c : name)
      if (c != '-') out += static_cast<char>(g_ascii_tolower(c));
    while (!out.empty() && out.back() == ':') out.pop_back();
    return out;
  };
  const std::string r = plain(registered);
  const std::string e = plain(event);
  return r.empty() || e == r || (e.starts_with(r) && e[r.size()] == ':');
}

}  // namespace

void AtkBridge::State::watchListeners() {
  if (registry == nullptr) return;
  for (const char* signal : {"EventListenerRegistered", "EventListenerDeregistered"})
    registrySignals.push_back(g_dbus_connection_signal_subscribe(
        registry, "org.a11y.atspi.Registry", "org.a11y.atspi.Registry", signal,
        "/org/a11y/atspi/registry", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           gpointer data) { static_cast<State*>(data)->askForListeners(); },
        this, nullptr));
  askForListeners();
}

void AtkBridge::State::askForListeners() {
  g_dbus_connection_call(
      registry, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
      "GetRegisteredEvents", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, asking,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply == nullptr) return;
        static_cast<State*>(data)->listenersAnswered(reply);
        g_variant_unref(reply);
      },
      this);
}

// The registry lists (bus name, event) for every listener, in at-spi2-core 2.46 with the
// properties each wants after them.
void AtkBridge::State::listenersAnswered(GVariant* reply) {
  struct Reader {
    bool showing = false;
    bool announcement = false;
  };
  std::map<std::string, Reader> readers;
  GVariant* listeners = g_variant_get_child_value(reply, 0);
  for (gsize i = 0; i < g_variant_n_children(listeners); ++i) {
    GVariant* listener = g_variant_get_child_value(listeners, i);
    const gchar* name = nullptr;
    const gchar* event = nullptr;
    if (g_variant_n_children(listener) >= 2) {
      g_variant_get_child(listener, 0, "&s", &name);
      g_variant_get_child(listener, 1, "&s", &event);
      Reader& reader = readers[name];
      reader.showing = reader.showing || listensTo(event, "object:state-changed:showing");
      reader.announcement = reader.announcement || listensTo(event, "object:announcement");
    }
    g_variant_unref(listener);
  }
  g_variant_unref(listeners);
  announcementsMissed = std::any_of(readers.begin(), readers.end(), [](const auto& reader) {
    return reader.second.showing && !reader.second.announcement;
  });
}

AtkBridge::AtkBridge(Host host) : state_(std::make_unique<State>(std::move(host))) {}
AtkBridge::~AtkBridge() = default;

void AtkBridge::start() { state_->lookUpBus(); }

bool AtkBridge::started() const { return state_->started; }

void AtkBridge::update(const SemanticsUpdate& update) {
  State& s = *state_;
  const std::shared_ptr<const SemanticsTree> before = std::exchange(s.tree, update.tree);
  if (!s.started) return;
  // Clients learn of the first tree by asking; events are for what changes after. A window that
  // had focus before the bridge started was never said to be active, and a screen reader that
  // is not told so presents nothing of it until the user moves.
  if (before == nullptr) {
    if (s.windowFocused) s.notifyWindowsActive(true);
    return;
  }
  for (SemanticsId id : update.removed) s.notifyRemoved(*before, id);
  for (SemanticsId id : update.added) s.notifyAdded(id);
  for (const SemanticsChange& change : update.changed) s.notifyChange(before.get(), change);
}

void AtkBridge::State::notifyRemoved(const SemanticsTree& before, SemanticsId id) {
  auto it = objects.find(id);
  if (it == objects.end()) return;
  AtkObject* gone = it->second;
  objects.erase(it);
  if (const SemanticsNode* old = before.find(id)) {
    const auto siblings = old->parent != 0 && before.find(old->parent)
                              ? std::span(before.find(old->parent)->children)
                              : std::span(before.roots());
    const auto at = std::find(siblings.begin(), siblings.end(), id) - siblings.begin();
    AtkObject* parent = old->parent != 0
                            ? objects.count(old->parent) ? objects[old->parent] : nullptr
                            : application;
    if (parent != nullptr)
      g_signal_emit_by_name(parent, "children-changed::remove", static_cast<gint>(at), gone);
  }
  atk_object_notify_state_change(gone, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(gone);
}

void AtkBridge::State::notifyAdded(SemanticsId id) {
  const SemanticsNode* n = node(id);
  if (n == nullptr) return;
  AtkObject* parent =
      n->parent != 0 ? (objects.count(n->parent) ? objects[n->parent] : nullptr) : application;
  // A parent nobody has seen is news enough by itself.
  if (parent == nullptr) return;
  const auto siblings = childrenOf(n->parent);
  const auto at = std::find(siblings.begin(), siblings.end(), id) - siblings.begin();
  g_signal_emit_by_name(parent, "children-changed::add", static_cast<gint>(at), object(id));
}

void AtkBridge::State::notifyChange(const SemanticsTree* before, const SemanticsChange& change) {
  const SemanticsNode* n = node(change.id);
  if (n == nullptr) return;
  AtkObject* obj = object(change.id);
  using brindel::SemanticsProperty;
  const bool textChanged = change.properties.contains(SemanticsProperty::name) ||
                           change.properties.contains(SemanticsProperty::value);
  if (textChanged) {
    if (ATK_IS_TEXT(obj)) {
      const SemanticsNode* old = before ? before->find(change.id) : nullptr;
      const std::string oldText = old ? textOf(*old) : std::string();
      const std::string newText = textOf(*n);
      g_signal_emit_by_name(obj, "text-remove", 0,
                            static_cast<gint>(g_utf8_strlen(oldText.c_str(), -1)), oldText.c_str());
      g_signal_emit_by_name(obj, "text-insert", 0,
                            static_cast<gint>(g_utf8_strlen(newText.c_str(), -1)), newText.c_str());
    }
    g_object_notify(G_OBJECT(obj), "accessible-name");
    if (n->liveRegion == LiveRegion::polite) {
      g_signal_emit_by_name(obj, "announcement", textOf(*n).c_str());
      if (announcementsMissed) showNotification(windowOf(*n), textOf(*n));
    }
  }
  if (change.properties.contains(SemanticsProperty::focused))
    atk_object_notify_state_change(obj, ATK_STATE_FOCUSED, n->focused);
  if (change.properties.contains(SemanticsProperty::enabled)) {
    atk_object_notify_state_change(obj, ATK_STATE_ENABLED, n->enabled);
    atk_object_notify_state_change(obj, ATK_STATE_SENSITIVE, n->enabled);
  }
  if (change.properties.contains(SemanticsProperty::bounds) && host.placement) {
    AtkRectangle r{};
    nodeExtents(ATK_COMPONENT(obj), &r.x, &r.y, &r.width, &r.height, ATK_XY_SCREEN);
    g_signal_emit_by_name(obj, "bounds-changed", &r);
  }
}

// Screen readers that speak no announcement (Orca 43, checked against Debian 12's 43.1, speaks
// neither it nor a label's text change outside a web document) speak a notification that is
// shown, whatever has focus, and keep its labels' text in their list of notifications. One is
// shown only while such a screen reader listens, since one that hears announcements too would
// hear the change twice. A description changed on the focused object would be spoken as well, but
// only there, and it would stay the object's description, read again with the object itself.
void AtkBridge::State::showNotification(AtkObject* window, const std::string& text) {
  auto* shown = static_cast<AtkObject*>(g_object_new(brindel_notification_get_type(), nullptr));
  asNotification(shown)->above = window ? static_cast<AtkObject*>(g_object_ref(window)) : nullptr;
  auto* label = static_cast<AtkObject*>(g_object_new(brindel_notification_get_type(), nullptr));
  asNotification(label)->role = ATK_ROLE_LABEL;
  asNotification(label)->above = shown;
  asNotification(label)->text = g_strdup(text.c_str());
  asNotification(shown)->label = label;
  atk_object_notify_state_change(shown, ATK_STATE_SHOWING, TRUE);
  if (notification != nullptr) g_object_unref(notification);
  notification = shown;
}

void AtkBridge::State::notifyWindowsActive(bool active) {
  for (SemanticsId id : tree->roots()) {
    AtkObject* window = object(id);
    atk_object_notify_state_change(window, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(window, active ? "activate" : "deactivate");
  }
}

// The registry is asked which events screen readers listen to only from now, so that without
// one it costs nothing. The window's activation is sent after the bridge's other hooks, which it
// adds in the same turn, are in place too.
void AtkBridge::State::screenReaderListens() {
  if (registrySignals.empty()) watchListeners();
  if (activationIdle != 0) return;
  activationIdle = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* state = static_cast<State*>(data);
        state->activationIdle = 0;
        if (state->started && state->windowFocused && state->tree != nullptr)
          state->notifyWindowsActive(true);
        return G_SOURCE_REMOVE;
      },
      this);
}

void AtkBridge::windowFocused(bool focused) {
  State& s = *state_;
  if (s.windowFocused == focused) return;
  s.windowFocused = focused;
  if (!s.started || s.tree == nullptr) return;
  s.notifyWindowsActive(focused);
}

bool AtkBridge::snoop(const SnoopedKey& key) {
  State& s = *state_;
  if (!s.started || s.snoopers.empty()) return false;
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(key.text.size());
  event.string = const_cast<gchar*>(key.text.c_str());
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.time;
  bool consumed = false;
  // A snooper may remove itself, or another, while it runs.
  const auto snoopers = s.snoopers;
  for (const auto& [id, snooper] : snoopers)
    consumed = snooper.first(&event, snooper.second) || consumed;
  return consumed;
}

}  // namespace brindel::atk
