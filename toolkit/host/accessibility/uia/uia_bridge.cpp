#include "accessibility/uia/uia_bridge.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "accessibility/uia/uia_mapping.hpp"
#include "accessibility/uia/uia_windows.hpp"

namespace brindel::uia {

namespace {

// UIAutomationCore.dll's functions, looked up when a client first asks: MinGW-w64 ships no
// import library for it, and a program no client asks pays nothing.
struct UiaCore {
  using ReturnProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
  using HostProvider = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
  using RaiseEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
  using RaisePropertyChanged = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT,
                                                VARIANT);
  using RaiseStructureChanged = HRESULT(WINAPI*)(IRawElementProviderSimple*, StructureChangeType,
                                                 int*, int);
  using ClientsListening = BOOL(WINAPI*)();
  using Disconnect = HRESULT(WINAPI*)(IRawElementProviderSimple*);

  ReturnProvider returnProvider = nullptr;
  HostProvider hostProvider = nullptr;
  RaiseEvent raiseEvent = nullptr;
  RaisePropertyChanged raisePropertyChanged = nullptr;
  RaiseStructureChanged raiseStructureChanged = nullptr;
  ClientsListening clientsListening = nullptr;
  Disconnect disconnect = nullptr;  // Windows 8 and later

  // From System32 only: a bare name would be looked for in the program's own folder first,
  // where anyone who can write there (a download folder, a portable copy) could plant a DLL of
  // that name. LOAD_LIBRARY_SEARCH_SYSTEM32 is the standard safe form; Windows 8 and later
  // have it, and Windows 7 with KB2533623.
  static std::optional<UiaCore> load() {
    HMODULE dll = LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dll == nullptr) return std::nullopt;
    UiaCore core;
    core.returnProvider = function<ReturnProvider>(dll, "UiaReturnRawElementProvider");
    core.hostProvider = function<HostProvider>(dll, "UiaHostProviderFromHwnd");
    core.raiseEvent = function<RaiseEvent>(dll, "UiaRaiseAutomationEvent");
    core.raisePropertyChanged =
        function<RaisePropertyChanged>(dll, "UiaRaiseAutomationPropertyChangedEvent");
    core.raiseStructureChanged =
        function<RaiseStructureChanged>(dll, "UiaRaiseStructureChangedEvent");
    core.clientsListening = function<ClientsListening>(dll, "UiaClientsAreListening");
    core.disconnect = function<Disconnect>(dll, "UiaDisconnectProvider");
    if (core.returnProvider == nullptr || core.hostProvider == nullptr) return std::nullopt;
    return core;
  }

  template <class F>
  static F function(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  }

  bool listening() const {
    return clientsListening != nullptr && raiseEvent != nullptr &&
           raisePropertyChanged != nullptr && raiseStructureChanged != nullptr &&
           clientsListening();
  }
};

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), length);
  return text;
}

VARIANT variantOf(const PropertyValue& value) {
  VARIANT v;
  VariantInit(&v);
  switch (value.kind) {
    case PropertyValue::Kind::none:
      break;
    case PropertyValue::Kind::number:
      v.vt = VT_I4;
      v.lVal = value.number;
      break;
    case PropertyValue::Kind::truth:
      v.vt = VT_BOOL;
      v.boolVal = value.truth ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case PropertyValue::Kind::text:
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocString(wide(value.text).c_str());
      break;
  }
  return v;
}

class NodeProvider;

}  // namespace

// What the bridge and its providers share across UI Automation's thread and the UI thread. The
// lock guards the snapshot and the providers made so far; it is never held while calling into
// UI Automation, which may call back into a provider on another thread and wait for it.
struct UiaBridge::Shared : std::enable_shared_from_this<UiaBridge::Shared> {
  explicit Shared(UiaBridge::Host h) : host(std::move(h)) {}

  UiaBridge::Host host;
  bool asked = false;           // whether a client asked yet; on the UI thread
  std::optional<UiaCore> core;  // set on the UI thread before any provider exists
  std::mutex mutex;
  std::shared_ptr<const SemanticsTree> tree;
  double devicePixelRatio = 1;
  bool windowFocused = false;
  NodeProvider* root = nullptr;                // the window; owns a reference
  std::map<SemanticsId, NodeProvider*> nodes;  // the rest; each owns a reference

  HWND window() const { return static_cast<HWND>(host.window); }
  WindowActivity activity() const {
    return windowFocused ? WindowActivity::active : WindowActivity::inactive;
  }
  WindowPlacement placement() const {
    POINT origin{0, 0};
    ClientToScreen(window(), &origin);
    return {int(origin.x), int(origin.y), devicePixelRatio};
  }
  SemanticsId windowNode() const {
    return tree != nullptr && !tree->roots().empty() ? tree->roots().front() : 0;
  }
  // With the lock held: a new reference to the provider of `id`, or nullptr for none.
  IRawElementProviderFragment* providerFor(SemanticsId id);
  // With the lock held: the providers of nodes that are gone, out of the map.
  std::vector<NodeProvider*> takeProviders(std::span<const SemanticsId> removed);
  void disconnect(const std::vector<NodeProvider*>& providers);
  void raise(const Event& event);
  // With the lock held; the queue and the wake take no lock of UI Automation's.
  void post(SemanticsActionRequest request) {
    if (host.requests == nullptr) return;
    host.requests->post(request);
    if (host.wake) host.wake();
  }
};

namespace {

// One semantics node's provider. The root stands for the window's node whichever it is, since
// clients may ask before the first tree is collected.
class NodeProvider final : public IRawElementProviderSimple,
                           public IRawElementProviderFragment,
                           public IRawElementProviderFragmentRoot,
                           public IInvokeProvider {
 public:
  enum class Kind : std::uint8_t { windowRoot, node };
  NodeProvider(std::shared_ptr<UiaBridge::Shared> shared, Kind kind, SemanticsId id)
      : shared_(std::move(shared)), kind_(kind), id_(id) {}

  IRawElementProviderSimple* simple() { return this; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple))
      *out = static_cast<IRawElementProviderSimple*>(this);
    else if (iid == __uuidof(IRawElementProviderFragment))
      *out = static_cast<IRawElementProviderFragment*>(this);
    else if (iid == __uuidof(IRawElementProviderFragmentRoot) && kind_ == Kind::windowRoot)
      *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    else if (iid == __uuidof(IInvokeProvider))
      *out = static_cast<IInvokeProvider*>(this);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
    if (options == nullptr) return E_POINTER;
    // Not ProviderOptions_UseComThreading: under Wine 8.0 it deadlocks a client's first search.
    *options = ProviderOptions_ServerSideProvider;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(shared_->mutex);
    const SemanticsNode* n = node();
    if (n == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    if (pattern == ids::invokePattern && invokes(*n)) {
      *out = static_cast<IInvokeProvider*>(this);
      AddRef();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    std::lock_guard lock(shared_->mutex);
    const SemanticsNode* n = node();
    if (n != nullptr) {
      *out = variantOf(propertyOf(*shared_->tree, *n, property, shared_->activity()));
      return S_OK;
    }
    return kind_ == Kind::windowRoot ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The window's host provider gives the root what a window has: its frame and placement.
    if (kind_ == Kind::windowRoot) return shared_->core->hostProvider(shared_->window(), out);
    return S_OK;
  }

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(shared_->mutex);
    const SemanticsNode* n = node();
    if (n == nullptr) return kind_ == Kind::windowRoot ? S_OK : UIA_E_ELEMENTNOTAVAILABLE;
    // The window's parent and siblings are the desktop's, which UI Automation knows itself.
    if (kind_ == Kind::windowRoot && direction != NavigateDirection_FirstChild &&
        direction != NavigateDirection_LastChild)
      return S_OK;
    const SemanticsId to = navigate(*shared_->tree, n->id, static_cast<Direction>(direction));
    *out = shared_->providerFor(to);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The root's id is its window's, which the host provider gives.
    if (kind_ == Kind::windowRoot) return S_OK;
    const std::array<int, 3> runtimeId = runtimeIdOf(id_);
    *out = SafeArrayCreateVector(VT_I4, 0, ULONG(runtimeId.size()));
    if (*out == nullptr) return E_OUTOFMEMORY;
    for (LONG i = 0; i < LONG(runtimeId.size()); ++i) {
      int value = runtimeId[static_cast<std::size_t>(i)];
      SafeArrayPutElement(*out, &i, &value);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    if (out == nullptr) return E_POINTER;
    *out = UiaRect{};
    // The root's bounds are its window's, which the host provider gives.
    if (kind_ == Kind::windowRoot) return S_OK;
    std::lock_guard lock(shared_->mutex);
    const SemanticsNode* n = node();
    if (n == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    const ScreenRect r = screenBoundsOf(*n, shared_->placement());
    *out = UiaRect{r.left, r.top, r.width, r.height};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override {
    return request(SemanticsAction::focus, [](const SemanticsNode& n) { return n.focusable; });
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    std::lock_guard lock(shared_->mutex);
    if (shared_->root == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    *out = static_cast<IRawElementProviderFragmentRoot*>(shared_->root);
    shared_->root->AddRef();
    return S_OK;
  }

  // IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** out) override {
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(shared_->mutex);
    const SemanticsId at =
        shared_->tree ? nodeAtScreenPoint(*shared_->tree, shared_->placement(), x, y) : 0;
    *out = shared_->providerFor(at);
    return S_OK;
  }
  // From SDL's focus events: asking Windows on UI Automation's thread would always say no.
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(shared_->mutex);
    const SemanticsId focused =
        shared_->windowFocused && shared_->tree ? shared_->tree->focused() : 0;
    *out = focused != shared_->windowNode() ? shared_->providerFor(focused) : nullptr;
    return S_OK;
  }

  // IInvokeProvider
  HRESULT STDMETHODCALLTYPE Invoke() override {
    return request(SemanticsAction::activate, [](const SemanticsNode& n) { return invokes(n); });
  }

 private:
  ~NodeProvider() = default;

  // With the lock held: this provider's node in the current tree, or nullptr once it is gone.
  const SemanticsNode* node() const {
    if (shared_->tree == nullptr) return nullptr;
    return shared_->tree->find(kind_ == Kind::windowRoot ? shared_->windowNode() : id_);
  }

  template <class Offers>
  HRESULT request(SemanticsAction action, Offers offers) {
    // Posted under the lock, so that a bridge going away cannot leave between the look and the
    // post: its queue goes with it.
    std::lock_guard lock(shared_->mutex);
    const SemanticsNode* n = node();
    if (n == nullptr) return UIA_E_ELEMENTNOTAVAILABLE;
    if (!n->enabled || !offers(*n)) return UIA_E_ELEMENTNOTENABLED;
    shared_->post({n->id, action});
    return S_OK;
  }

  std::shared_ptr<UiaBridge::Shared> shared_;
  const Kind kind_;
  const SemanticsId id_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

IRawElementProviderFragment* UiaBridge::Shared::providerFor(SemanticsId id) {
  if (id == 0 || tree == nullptr || tree->find(id) == nullptr) return nullptr;
  NodeProvider* provider = id == windowNode() ? root : nullptr;
  if (provider == nullptr) {
    auto [at, added] = nodes.try_emplace(id, nullptr);
    if (added) at->second = new NodeProvider(shared_from_this(), NodeProvider::Kind::node, id);
    provider = at->second;
  }
  provider->AddRef();
  return provider;
}

std::vector<NodeProvider*> UiaBridge::Shared::takeProviders(std::span<const SemanticsId> removed) {
  std::vector<NodeProvider*> gone;
  for (SemanticsId id : removed) {
    if (auto at = nodes.find(id); at != nodes.end()) {
      gone.push_back(at->second);
      nodes.erase(at);
    }
  }
  return gone;
}

// A client that still holds one of these is told it is gone, rather than calling into it.
void UiaBridge::Shared::disconnect(const std::vector<NodeProvider*>& providers) {
  for (NodeProvider* provider : providers) {
    if (core->disconnect != nullptr) core->disconnect(provider->simple());
    provider->Release();
  }
}

void UiaBridge::Shared::raise(const Event& event) {
  IRawElementProviderFragment* fragment = nullptr;
  PropertyValue name;
  {
    std::lock_guard lock(mutex);
    if (event.kind == Event::Kind::focused && !windowFocused) return;
    fragment = providerFor(event.node);
    if (fragment == nullptr) return;
    name = propertyOf(*tree, *tree->find(event.node), ids::nameProperty, activity());
  }
  auto* provider = static_cast<NodeProvider*>(fragment)->simple();
  switch (event.kind) {
    case Event::Kind::liveNameChanged: {
      VARIANT before;
      VariantInit(&before);
      VARIANT after = variantOf(name);
      core->raisePropertyChanged(provider, ids::nameProperty, before, after);
      VariantClear(&after);
      break;
    }
    case Event::Kind::liveRegionChanged:
      core->raiseEvent(provider, ids::liveRegionChangedEvent);
      break;
    case Event::Kind::focused:
      core->raiseEvent(provider, ids::focusChangedEvent);
      break;
    case Event::Kind::childrenInvalidated:
      // The runtime ids are for a child removed alone; none for invalidated children.
      core->raiseStructureChanged(provider, StructureChangeType_ChildrenInvalidated, nullptr, 0);
      break;
  }
  fragment->Release();
}

UiaBridge::UiaBridge(Host host) : shared_(std::make_shared<Shared>(std::move(host))) {}

UiaBridge::~UiaBridge() {
  if (!shared_->core) return;
  shared_->core->returnProvider(shared_->window(), 0, 0, nullptr);
  std::vector<NodeProvider*> providers;
  {
    std::lock_guard lock(shared_->mutex);
    // A client that still holds a provider (without UiaDisconnectProvider, before Windows 8)
    // finds every element gone, and nothing to post to.
    shared_->tree = nullptr;
    shared_->host.requests = nullptr;
    shared_->host.wake = {};
    for (auto& [id, provider] : shared_->nodes) providers.push_back(provider);
    shared_->nodes.clear();
    if (shared_->root != nullptr) providers.push_back(std::exchange(shared_->root, nullptr));
  }
  shared_->disconnect(providers);
}

std::optional<std::intptr_t> UiaBridge::answerObjectRequest(std::uintptr_t wParam,
                                                            std::intptr_t lParam) {
  if (static_cast<LONG>(static_cast<DWORD>(lParam)) != UiaRootObjectId) return std::nullopt;
  if (!shared_->asked) {
    shared_->asked = true;
    shared_->core = UiaCore::load();
    if (shared_->core && shared_->host.firstRequest) shared_->host.firstRequest();
  }
  if (!shared_->core) return std::nullopt;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->root == nullptr)
      shared_->root = new NodeProvider(shared_, NodeProvider::Kind::windowRoot, 0);
  }
  const LRESULT result =
      shared_->core->returnProvider(shared_->window(), wParam, lParam, shared_->root->simple());
  return result != 0 ? std::optional<std::intptr_t>(result) : std::nullopt;
}

void UiaBridge::update(const SemanticsUpdate& update, double devicePixelRatio) {
  if (!shared_->core) return;
  std::vector<NodeProvider*> gone;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->tree = update.tree;
    shared_->devicePixelRatio = devicePixelRatio;
    gone = shared_->takeProviders(update.removed);
  }
  shared_->disconnect(gone);
  if (!shared_->core->listening()) return;
  for (const Event& event : eventsOf(update)) shared_->raise(event);
}

IRawElementProviderSimple* UiaBridge::windowProvider() {
  std::lock_guard lock(shared_->mutex);
  if (shared_->root == nullptr) return nullptr;
  shared_->root->AddRef();
  return shared_->root->simple();
}

void UiaBridge::windowFocused(bool focused) {
  SemanticsId node = 0;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->windowFocused = focused;
    node = focused && shared_->tree ? shared_->tree->focused() : 0;
  }
  if (node != 0 && shared_->core && shared_->core->listening())
    shared_->raise({Event::Kind::focused, node});
}

}  // namespace brindel::uia
