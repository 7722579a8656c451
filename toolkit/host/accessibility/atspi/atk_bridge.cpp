#include "accessibility/atspi/atk_bridge.hpp"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <gio/gio.h>

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "accessibility/atspi/accessibility_bus.hpp"
#include "accessibility/atspi/atk_mapping.hpp"
#include "accessibility/atspi/key_hand_over.hpp"

// The GObject types below are C, in the shape GObject's macros give them.
namespace brindel::atk {

namespace {

AtkBridge::State* active = nullptr;

}  // namespace

struct AtkBridge::State {
  explicit State(Host h)
      : host(std::move(h)),
        bus({.registryUp = [this](GDBusConnection* joined) { startBridge(joined); },
             .registryDown = [this] { stopBridge(); }}) {}
  ~State();

  Host host;
  AtkObject* application = nullptr;
  std::map<SemanticsId, AtkObject*> objects;
  std::shared_ptr<const SemanticsTree> tree;
  bool windowFocused = false;
  bool started = false;
  // The last live region's change shown as a notification, alive until the next one: a screen
  // reader reads it only after the event has reached it.
  AtkObject* notification = nullptr;
  guint activationIdle = 0;
  // The accessibility bus while the registry is on it, owned by `bus`: its registry says which
  // events each screen reader listens to, and tells when that changes.
  GDBusConnection* registry = nullptr;
  GCancellable* asking = g_cancellable_new();
  std::vector<guint> registrySignals;
  // Heard until the registry has said that a screen reader misses them.
  Announcements announcements = Announcements::heard;
  KeyHandOver keys;
  // Declared last, so gone first: nothing it tells reaches a bridge half gone.
  AccessibilityBus bus;

  const SemanticsNode* node(SemanticsId id) const { return tree ? tree->find(id) : nullptr; }
  // The object of a node of the current tree, made the first time anyone asks for it.
  AtkObject* object(SemanticsId id);
  AtkObject* parentOf(const SemanticsNode& node) {
    return node.parent != 0 ? object(node.parent) : application;
  }
  std::span<const SemanticsId> childrenOf(SemanticsId id) const {
    return tree ? tree->childrenOf(id) : std::span<const SemanticsId>{};
  }
  // The object already made for a node (the application for 0), or nullptr.
  AtkObject* madeObject(SemanticsId id) {
    if (id == 0) return application;
    const auto it = objects.find(id);
    return it != objects.end() ? it->second : nullptr;
  }
  // The object of the top-level node (the window) that a node is in.
  AtkObject* windowOf(const SemanticsNode& n) {
    const SemanticsNode* top = &n;
    while (const SemanticsNode* up = node(top->parent)) top = up;
    return object(top->id);
  }
  // True where there was a request to post.
  bool post(std::optional<SemanticsActionRequest> request) {
    if (!request) return false;
    if (host.requests != nullptr) host.requests->post(*request);
    return true;
  }
  WindowActivity windowActivity() const {
    return windowFocused ? WindowActivity::active : WindowActivity::inactive;
  }

  void startBridge(GDBusConnection* joined);
  void stopBridge();
  void releaseObjects();
  void watchListeners();
  void askForListeners();
  void listenersAnswered(GVariant* reply);
  void emit(const Signal& signal);
  void emitRemoved(const Signal& signal);
  void notifyWindowsActive(bool active);
  void screenReaderListens();
  void showNotification(AtkObject* window, const std::string& text);
};

}  // namespace brindel::atk

using brindel::SemanticsId;
using brindel::SemanticsNode;
using brindel::SemanticsRole;
using State = brindel::atk::AtkBridge::State;
namespace mapping = brindel::atk;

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

// A live region's announcement, presented to screen readers that speak no announcement: a
// notification shown, holding one line of static text. The notification is nobody's child, so
// that reviewing the window does not read it as one more line.
struct BrindelNotification {
  AtkObject parent;
  AtkRole role;      // the notification, or its line
  AtkObject* above;  // the window, owned; for the line, the notification, which owns the line
  AtkObject* label;  // the notification's one child, its line
  gchar* text;       // the line's name: what was announced
  gchar* record;     // the line's text: the same, with whose it is (notificationRecordOf)
};
struct BrindelNotificationClass {
  AtkObjectClass parent;
};
G_DEFINE_TYPE(BrindelNotification, brindel_notification, ATK_TYPE_OBJECT)

struct BrindelNotificationLine {
  BrindelNotification parent;
};
struct BrindelNotificationLineClass {
  BrindelNotificationClass parent;
};
static void brindel_notification_line_text_init(AtkTextIface* iface);
G_DEFINE_TYPE_WITH_CODE(BrindelNotificationLine, brindel_notification_line,
                        brindel_notification_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, brindel_notification_line_text_init))

}  // extern "C"

namespace {

BrindelNode* asNode(gpointer object) { return reinterpret_cast<BrindelNode*>(object); }

const SemanticsNode* nodeOf(gpointer object) {
  BrindelNode* n = asNode(object);
  return n->state->node(n->id);
}

GType typeFor(SemanticsRole role) {
  switch (mapping::objectKindOf(role)) {
    case mapping::ObjectKind::window:
      return brindel_window_node_get_type();
    case mapping::ObjectKind::text:
      return brindel_text_node_get_type();
    case mapping::ObjectKind::button:
      return brindel_button_node_get_type();
  }
  return brindel_node_get_type();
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
  // Kept until the next call: the window's node may be gone by then. Not set as the object's
  // name, which would tell every client of a change each time one asks.
  g_free(application->name);
  application->name = g_strdup(mapping::applicationNameOf(application->state->tree.get()).c_str());
  return application->name;
}

// --- every node

const gchar* nodeName(AtkObject* object) {
  BrindelNode* n = asNode(object);
  g_free(n->name);
  n->name = g_strdup(mapping::nameOf(nodeOf(object)).c_str());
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
  const State* state = asNode(object)->state;
  if (state->tree == nullptr) return -1;
  const std::optional<std::size_t> index = state->tree->indexAmongSiblings(asNode(object)->id);
  return index ? static_cast<gint>(*index) : -1;
}

AtkRole nodeRole(AtkObject* object) {
  const SemanticsNode* node = nodeOf(object);
  return node ? mapping::roleOf(node->role) : ATK_ROLE_INVALID;
}

AtkStateSet* nodeStates(AtkObject* object) {
  AtkStateSet* states = atk_state_set_new();
  for (AtkStateType state :
       mapping::statesOf(nodeOf(object), asNode(object)->state->windowActivity()))
    atk_state_set_add_state(states, state);
  return states;
}

AtkAttributeSet* nodeAttributes(AtkObject* object) {
  const SemanticsNode* node = nodeOf(object);
  AtkAttributeSet* set = nullptr;
  if (node == nullptr) return set;
  for (const auto& [name, value] : mapping::attributesOf(*node))
    set = withAttribute(set, name.c_str(), value);
  return set;
}

// --- extents

void nodeExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType coordinates) {
  *x = *y = *width = *height = 0;
  State* state = asNode(component)->state;
  const SemanticsNode* node = nodeOf(component);
  if (node == nullptr || !state->host.placement) return;
  const brindel::PixelRect r =
      mapping::extentsOf(*state->tree, *node, state->host.placement(), coordinates);
  *x = r.left;
  *y = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

gboolean nodeGrabFocus(AtkComponent* component) {
  return asNode(component)->state->post(mapping::focusRequest(nodeOf(component)));
}

// --- text

gchar* textBetween(AtkText* text, gint start, gint end) {
  const SemanticsNode* node = nodeOf(text);
  if (node == nullptr) return g_strdup("");
  const std::string all = brindel::spokenText(*node);
  const auto length = static_cast<int>(g_utf8_strlen(all.c_str(), -1));
  const mapping::TextRange range = mapping::textBetween(length, start, end);
  if (range.start >= range.end) return g_strdup("");
  return g_utf8_substring(all.c_str(), range.start, range.end);
}

gint textLength(AtkText* text) {
  const SemanticsNode* node = nodeOf(text);
  return node ? static_cast<gint>(g_utf8_strlen(brindel::spokenText(*node).c_str(), -1)) : 0;
}

gint textCaret(AtkText*) { return 0; }

gunichar textCharacter(AtkText* text, gint offset) {
  gchar* one = textBetween(text, offset, offset + 1);
  const gunichar c = *one ? g_utf8_get_char(one) : 0;
  g_free(one);
  return c;
}

gchar* textAround(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                  gint* end) {
  const mapping::TextRange range = mapping::textAround(textLength(text), offset, granularity);
  *start = range.start;
  *end = range.end;
  return textBetween(text, *start, *end);
}

gchar* textAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return textAround(text, offset, mapping::granularityOf(boundary), start, end);
}

// --- the button's action

gint actionCount(AtkAction*) { return mapping::actionCount; }

const gchar* actionName(AtkAction*, gint index) {
  return index == 0 ? mapping::clickAction.data() : nullptr;
}

gboolean actionDo(AtkAction* action, gint index) {
  return asNode(action)->state->post(mapping::actionRequest(nodeOf(action), index));
}

// --- a notification

BrindelNotification* asNotification(gpointer object) {
  return reinterpret_cast<BrindelNotification*>(object);
}

// The notification is named by nothing, its line by what was announced: a screen reader speaks
// the notification with the lines in it by their names, except where one repeats the
// notification's own name.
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
  return asNotification(object)->role == ATK_ROLE_NOTIFICATION ? -1 : 0;
}

// The line's text is what a screen reader keeps in its list of notifications, where the
// notification is read later among every other program's.
const gchar* notificationRecord(AtkText* text) {
  const gchar* record = asNotification(text)->record;
  return record != nullptr ? record : "";
}

gchar* notificationRecordBetween(AtkText* text, gint start, gint end) {
  const gchar* record = notificationRecord(text);
  const auto length = static_cast<int>(g_utf8_strlen(record, -1));
  const mapping::TextRange range = mapping::textBetween(length, start, end);
  if (range.start >= range.end) return g_strdup("");
  return g_utf8_substring(record, range.start, range.end);
}

gint notificationRecordLength(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(notificationRecord(text), -1));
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

// No key snooper is offered to ATK's bridge: its hand-over of a key waits up to a second on a
// registry that does not answer, for every key. The bridge hands keys over itself (KeyHandOver).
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
  notification->record = nullptr;
}
static void brindel_notification_finalize(GObject* object) {
  BrindelNotification* notification = asNotification(object);
  g_free(notification->text);
  g_free(notification->record);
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

static void brindel_notification_line_init(BrindelNotificationLine* line) {
  line->parent.role = ATK_ROLE_STATIC;
}
static void brindel_notification_line_class_init(BrindelNotificationLineClass*) {}
static void brindel_notification_line_text_init(AtkTextIface* iface) {
  iface->get_text = notificationRecordBetween;
  iface->get_character_count = notificationRecordLength;
  iface->get_caret_offset = textCaret;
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
  g_cancellable_cancel(asking);
  g_object_unref(asking);
  for (guint signal : registrySignals) g_dbus_connection_signal_unsubscribe(registry, signal);
  if (started) atk_bridge_adaptor_cleanup();
  if (activationIdle != 0) g_source_remove(activationIdle);
  releaseObjects();
  if (active == this) active = nullptr;
}

// Once the registry is on the accessibility bus, and again each time it comes back: ATK's bridge
// (at-spi2-atk 2.46) registers the program once, and stays on a bus that has gone.
void AtkBridge::State::startBridge(GDBusConnection* joined) {
  if (started) return;
  registry = joined;
  active = this;
  installUtil();
  if (application == nullptr) {
    application = static_cast<AtkObject*>(g_object_new(brindel_application_get_type(), nullptr));
    reinterpret_cast<BrindelApplication*>(application)->state = this;
    atk_object_set_role(application, ATK_ROLE_APPLICATION);
  }
  // Fails quietly, and leaves the program as it was, when the registry is not there.
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) return;
  started = true;
  keys.use(registry);
  if (host.ready) host.ready();
}

// The screen readers that listened are gone with the registry: what they listened to is asked
// again once one comes back.
void AtkBridge::State::stopBridge() {
  keys.use(nullptr);
  g_cancellable_cancel(asking);
  g_object_unref(asking);
  asking = g_cancellable_new();
  for (guint signal : registrySignals) g_dbus_connection_signal_unsubscribe(registry, signal);
  registrySignals.clear();
  announcements = Announcements::heard;
  registry = nullptr;
  if (started) atk_bridge_adaptor_cleanup();
  started = false;
  releaseObjects();
}

// ATK's bridge keeps each object's D-Bus path on the object itself, and a new bridge knows none
// of the old paths: objects are made anew, as a screen reader asks for them.
void AtkBridge::State::releaseObjects() {
  if (notification != nullptr) g_object_unref(std::exchange(notification, nullptr));
  for (auto& [id, object] : objects) g_object_unref(object);
  objects.clear();
  if (application != nullptr) g_object_unref(std::exchange(application, nullptr));
}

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
  std::vector<std::pair<std::string, std::string>> listed;
  GVariant* listeners = g_variant_get_child_value(reply, 0);
  for (gsize i = 0; i < g_variant_n_children(listeners); ++i) {
    GVariant* listener = g_variant_get_child_value(listeners, i);
    const gchar* name = nullptr;
    const gchar* event = nullptr;
    if (g_variant_n_children(listener) >= 2) {
      g_variant_get_child(listener, 0, "&s", &name);
      g_variant_get_child(listener, 1, "&s", &event);
      listed.emplace_back(name, event);
    }
    g_variant_unref(listener);
  }
  g_variant_unref(listeners);
  announcements = mapping::announcementsOf(listed);
}

AtkBridge::AtkBridge(Host host) : state_(std::make_unique<State>(std::move(host))) {}
AtkBridge::~AtkBridge() = default;

void AtkBridge::start() { state_->bus.start(); }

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
  for (const mapping::Signal& signal :
       mapping::signalsOf(before.get(), update, s.announcements, s.windowActivity()))
    s.emit(signal);
}

void AtkBridge::State::emit(const Signal& signal) {
  using Kind = Signal::Kind;
  if (signal.kind == Kind::removed) return emitRemoved(signal);
  if (signal.kind == Kind::added) {
    // A parent nobody has seen is news enough by itself.
    if (AtkObject* parent = madeObject(signal.parent))
      g_signal_emit_by_name(parent, "children-changed::add", signal.index, object(signal.node));
    return;
  }
  const SemanticsNode* n = node(signal.node);
  if (n == nullptr) return;
  AtkObject* obj = object(signal.node);
  const auto characters = [](const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), -1));
  };
  switch (signal.kind) {
    case Kind::textRemoved:
      g_signal_emit_by_name(obj, "text-remove", 0, characters(signal.text), signal.text.c_str());
      break;
    case Kind::textInserted:
      g_signal_emit_by_name(obj, "text-insert", 0, characters(signal.text), signal.text.c_str());
      break;
    case Kind::nameChanged:
      g_object_notify(G_OBJECT(obj), "accessible-name");
      break;
    case Kind::announced:
      g_signal_emit_by_name(obj, "announcement", signal.text.c_str());
      break;
    case Kind::notificationShown:
      showNotification(windowOf(*n), signal.text);
      break;
    case Kind::stateChanged:
      atk_object_notify_state_change(obj, signal.state, signal.on);
      break;
    case Kind::activated:
      g_signal_emit_by_name(obj, signal.on ? "activate" : "deactivate");
      break;
    case Kind::boundsChanged:
      if (host.placement) {
        AtkRectangle r{};
        nodeExtents(ATK_COMPONENT(obj), &r.x, &r.y, &r.width, &r.height, ATK_XY_SCREEN);
        g_signal_emit_by_name(obj, "bounds-changed", &r);
      }
      break;
    case Kind::removed:  // told above, as the children's changes
    case Kind::added:
      break;
  }
}

// Only objects that a client was handed are told they are gone.
void AtkBridge::State::emitRemoved(const Signal& signal) {
  const auto it = objects.find(signal.node);
  if (it == objects.end()) return;
  AtkObject* gone = it->second;
  objects.erase(it);
  if (AtkObject* parent = madeObject(signal.parent))
    g_signal_emit_by_name(parent, "children-changed::remove", signal.index, gone);
  atk_object_notify_state_change(gone, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(gone);
}

// Screen readers that speak no announcement (Orca 43, checked against Debian 12's 43.1, speaks
// neither it nor a label's text change outside a web document) speak a notification that is
// shown, whatever has focus. One is shown only while such a screen reader listens, since one that
// hears announcements too would hear the change twice. A description changed on the focused
// object would be spoken as well, but only there, and it would stay the object's description,
// read again with the object itself.
//
// Orca 43.1 speaks the notification's lines (labels or static text) by their names, and keeps in
// its list of notifications (55 of them, shared by every program) what each line displays: a
// static line's text, a label's name. So the line is static, named by the count alone, which is
// spoken right after the press that made it, and its text names the program too, which the list
// needs where the count is read among other programs' news. Orca appends to that list for every
// notification shown and never changes an entry, so the list gains one entry per announcement;
// the toolkit's pacing of announcements is what keeps a burst of presses from filling it.
void AtkBridge::State::showNotification(AtkObject* window, const std::string& text) {
  auto* shown = static_cast<AtkObject*>(g_object_new(brindel_notification_get_type(), nullptr));
  asNotification(shown)->above = window ? static_cast<AtkObject*>(g_object_ref(window)) : nullptr;
  auto* line = static_cast<AtkObject*>(g_object_new(brindel_notification_line_get_type(), nullptr));
  asNotification(line)->above = shown;
  asNotification(line)->text = g_strdup(text.c_str());
  asNotification(line)->record =
      g_strdup(mapping::notificationRecordOf(BRINDEL_PROGRAM_TITLE, text).c_str());
  asNotification(shown)->label = line;
  atk_object_notify_state_change(shown, ATK_STATE_SHOWING, TRUE);
  if (notification != nullptr) g_object_unref(notification);
  notification = shown;
}

void AtkBridge::State::notifyWindowsActive(bool active) {
  const WindowActivity window = active ? WindowActivity::active : WindowActivity::inactive;
  for (const Signal& signal : mapping::windowActivitySignals(*tree, window)) emit(signal);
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
  return s.started && s.keys.handOver(key);
}

}  // namespace brindel::atk
