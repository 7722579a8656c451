// Calls the program's UI Automation providers in its own process, for what Wine 8.0's client
// side does not reach (bounds, the Invoke pattern, focus, hit testing): a bridge over a small
// tree, in a window of its own, answers as a screen reader would ask. Prints each failed check
// and ends with status 1 if any failed.
#include <brindel/semantics.hpp>
#include <cstdio>
#include <string>

#include "accessibility/uia/uia_bridge.hpp"
#include "accessibility/uia/uia_mapping.hpp"
#include "accessibility/uia/uia_windows.hpp"

namespace {

using namespace brindel;
using namespace brindel::uia;

// Counted by check and read at the end of main for the exit status; a failed check does not stop
// the run, so the checks after it still report.
int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
  }
}

// Ids of the small tree's three nodes, shared by nodeOf, treeOf, the update lists and the checks.
constexpr SemanticsId windowId = 1, countId = 2, buttonId = 3;

// Only the button gets actions and is marked focusable and focused, which the Invoke, SetFocus and
// GetFocus checks rely on; a window always lists both other nodes as children, and treeOf trims
// that when the button is left out.
std::shared_ptr<const SemanticsNode> nodeOf(SemanticsId id, SemanticsRole role, std::string name,
                                            Rect bounds, SemanticsId parent) {
  SemanticsNode node;
  node.id = id;
  node.role = role;
  node.name = std::move(name);
  node.bounds = bounds;
  node.parent = parent;
  if (role == SemanticsRole::button) {
    node.actions = {SemanticsAction::activate, SemanticsAction::focus};
    node.focusable = true;
    node.focused = true;
  }
  if (role == SemanticsRole::window) node.children = {countId, buttonId};
  return std::make_shared<const SemanticsNode>(std::move(node));
}

// Builds the nodes in reading order, window first; without the button the window keeps only the
// count as a child, so the second update can check that navigation follows the tree.
std::shared_ptr<const SemanticsTree> treeOf(bool withButton) {
  std::vector<std::shared_ptr<const SemanticsNode>> nodes;
  SemanticsNode window = *nodeOf(windowId, SemanticsRole::window, "Check", {0, 0, 200, 100}, 0);
  if (!withButton) window.children = {countId};
  nodes.push_back(std::make_shared<const SemanticsNode>(std::move(window)));
  nodes.push_back(nodeOf(countId, SemanticsRole::text, "0", {10, 10, 50, 20}, windowId));
  if (withButton)
    nodes.push_back(
        nodeOf(buttonId, SemanticsRole::button, "Increment", {150, 60, 40, 30}, windowId));
  return std::make_shared<const SemanticsTree>(std::move(nodes));
}

SemanticsUpdate updateTo(std::shared_ptr<const SemanticsTree> tree, std::vector<SemanticsId> added,
                         std::vector<SemanticsId> removed) {
  SemanticsUpdate update;
  update.tree = std::move(tree);
  update.added = std::move(added);
  update.removed = std::move(removed);
  return update;
}

// The bridge is read from the window's user data, which is null until main stores it, so messages
// before then, and any WM_GETOBJECT for which answerObjectRequest gives nothing, go to
// DefWindowProcW.
LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bridge = reinterpret_cast<UiaBridge*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_GETOBJECT && bridge != nullptr)
    if (auto answer = bridge->answerObjectRequest(wParam, lParam)) return *answer;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND makeWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"UiaProviderCheck";
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, L"UiaProviderCheck", L"Check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
                         400, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
}

// Gives null when there is no provider or it lacks the fragment interface, so step and nameOf can
// take the result unchecked.
IRawElementProviderFragment* fragmentOf(IUnknown* provider) {
  IRawElementProviderFragment* fragment = nullptr;
  if (provider != nullptr)
    provider->QueryInterface(__uuidof(IRawElementProviderFragment),
                             reinterpret_cast<void**>(&fragment));
  return fragment;
}

// A null start gives null, so a chain of steps stops at the first missing element and nameOf then
// reports (none).
IRawElementProviderFragment* step(IRawElementProviderFragment* from, NavigateDirection direction) {
  IRawElementProviderFragment* to = nullptr;
  if (from != nullptr) from->Navigate(direction, &to);
  return to;
}

// Gives (none) without a fragment, (gone) when the name lookup fails, (not a string) for any other
// type, and the name otherwise; each UTF-16 unit is cut to a char, enough for the ASCII names
// compared here.
std::string nameOf(IRawElementProviderFragment* fragment) {
  IRawElementProviderSimple* simple = nullptr;
  if (fragment == nullptr || FAILED(fragment->QueryInterface(__uuidof(IRawElementProviderSimple),
                                                             reinterpret_cast<void**>(&simple))))
    return "(none)";
  VARIANT name;
  VariantInit(&name);
  const HRESULT result = simple->GetPropertyValue(ids::nameProperty, &name);
  simple->Release();
  std::string text = FAILED(result) ? "(gone)" : name.vt == VT_BSTR ? "" : "(not a string)";
  if (name.vt == VT_BSTR)
    for (const wchar_t* c = name.bstrVal; *c != 0; ++c) text += char(*c);
  VariantClear(&name);
  return text;
}

// The runtime id must hold the same three numbers that runtimeIdOf gives for buttonId, compared
// index by index.
void checkRuntimeId(IRawElementProviderFragment* button) {
  SAFEARRAY* runtimeId = nullptr;
  button->GetRuntimeId(&runtimeId);
  check(runtimeId != nullptr, "the button has a runtime id");
  if (runtimeId == nullptr) return;
  const std::array<int, 3> expected = runtimeIdOf(buttonId);
  for (LONG i = 0; i < 3; ++i) {
    int value = -1;
    SafeArrayGetElement(runtimeId, &i, &value);
    check(value == expected[std::size_t(i)], "the button's runtime id is its node's");
  }
  SafeArrayDestroy(runtimeId);
}

// wakes is taken by reference so the checks see the count the bridge's wake callback raises; each
// takeAll empties the queue, so the SetFocus check sees only the request SetFocus made.
void checkInvokeAndFocus(IRawElementProviderFragment* button, SemanticsActionQueue& requests,
                         const int& wakes) {
  IRawElementProviderSimple* simple = nullptr;
  button->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&simple));
  IUnknown* pattern = nullptr;
  simple->GetPatternProvider(ids::invokePattern, &pattern);
  simple->Release();
  IInvokeProvider* invoke = nullptr;
  if (pattern != nullptr)
    pattern->QueryInterface(__uuidof(IInvokeProvider), reinterpret_cast<void**>(&invoke));
  check(invoke != nullptr, "the button offers the Invoke pattern");
  if (invoke == nullptr) return;
  check(invoke->Invoke() == S_OK, "Invoke succeeds");
  check(requests.takeAll() ==
            std::vector<SemanticsActionRequest>{{buttonId, SemanticsAction::activate}},
        "Invoke asks the UI thread to activate the button");
  check(wakes == 1, "Invoke wakes the host's wait");
  check(button->SetFocus() == S_OK, "SetFocus succeeds");
  check(
      requests.takeAll() == std::vector<SemanticsActionRequest>{{buttonId, SemanticsAction::focus}},
      "SetFocus asks the UI thread to focus the button");
  invoke->Release();
  pattern->Release();
}

}  // namespace

int main() {
  SemanticsActionQueue requests;
  int wakes = 0;
  bool asked = false;
  HWND window = makeWindow();
  {
    // The bridge lives in this block and so is gone before DestroyWindow; its callbacks count
    // wakes and note the first client request.
    UiaBridge bridge({.window = window,
                      .requests = &requests,
                      .wake = [&wakes] { ++wakes; },
                      .firstRequest = [&asked] { asked = true; }});
    // Stored before any WM_GETOBJECT is sent, since procedure reaches the bridge only through this
    // pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&bridge));
    check(bridge.windowProvider() == nullptr, "no provider is made before a client asks");
    const LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId));
    check(answer != 0 && asked, "the first request is answered and turns semantics on");
    check(SendMessageW(window, WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT)) == 0,
          "requests for other objects are left to the window's procedure");

    const auto tree = treeOf(true);
    // Every id is reported as added; the second argument, 2, is the density the bounds check below
    // assumes.
    bridge.update(updateTo(tree, {windowId, countId, buttonId}, {}), 2);
    IRawElementProviderSimple* simple = bridge.windowProvider();
    IRawElementProviderFragment* root = fragmentOf(simple);
    IRawElementProviderFragmentRoot* fragmentRoot = nullptr;
    simple->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                           reinterpret_cast<void**>(&fragmentRoot));
    check(fragmentRoot != nullptr, "the window is the fragment root");
    check(nameOf(root) == "Check", "the window is named by its node");

    IRawElementProviderFragment* count = step(root, NavigateDirection_FirstChild);
    IRawElementProviderFragment* button = step(count, NavigateDirection_NextSibling);
    check(nameOf(count) == "0" && nameOf(button) == "Increment", "children in reading order");
    check(nameOf(step(root, NavigateDirection_LastChild)) == "Increment", "the last child");
    check(nameOf(step(button, NavigateDirection_PreviousSibling)) == "0", "the sibling before");
    check(step(button, NavigateDirection_Parent) == root, "the button's parent is the window");
    IRawElementProviderFragmentRoot* notRoot = nullptr;
    check(FAILED(count->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                                       reinterpret_cast<void**>(&notRoot))),
          "only the window is a fragment root");
    checkRuntimeId(button);

    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    UiaRect bounds{};
    button->get_BoundingRectangle(&bounds);
    // At density 2 the node's {150, 60, 40, 30} becomes left 300, top 120, width 80 and height 60,
    // offset by the client area's screen origin.
    check(bounds.left == origin.x + 300 && bounds.top == origin.y + 120 && bounds.width == 80 &&
              bounds.height == 60,
          "the button's bounds are screen pixels at twice the density");
    IRawElementProviderFragment* hit = nullptr;
    // The button's centre: 300 + 80 / 2 = 340 and 120 + 60 / 2 = 150, a point inside the button
    // only.
    fragmentRoot->ElementProviderFromPoint(origin.x + 340, origin.y + 150, &hit);
    check(hit == button, "the point at the button's centre is the button");

    // The button's node is marked focused, so the answer depends only on whether the bridge has
    // been told that the window has focus.
    IRawElementProviderFragment* focused = nullptr;
    fragmentRoot->GetFocus(&focused);
    check(focused == nullptr, "no element has focus while the window has none");
    bridge.windowFocused(true);
    fragmentRoot->GetFocus(&focused);
    check(focused == button, "the focused node has focus once the window has it");

    checkInvokeAndFocus(button, requests, wakes);

    // The button's id is reported removed while its earlier provider pointer is still held, so
    // calling that provider now must report the element unavailable rather than its old bounds.
    bridge.update(updateTo(treeOf(false), {}, {buttonId}), 2);
    UiaRect gone{};
    check(button->get_BoundingRectangle(&gone) == HRESULT(UIA_E_ELEMENTNOTAVAILABLE),
          "a removed node's provider says it is gone");
    // The window's last child is now the count, named 0.
    check(nameOf(step(root, NavigateDirection_LastChild)) == "0", "children follow the tree");
  }
  DestroyWindow(window);
  std::printf("UI Automation providers in process: %s\n",
              failures == 0 ? "all checks passed" : "FAILED");
  return failures == 0 ? 0 : 1;
}
