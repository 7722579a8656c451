// A UI Automation client for the tests under Wine, whose COM client is not registered: the flat
// client API of UIAutomationCore.dll, which MinGW-w64 10 does not declare, declared here as
// Windows' UIAutomationCoreApi.h has it.
//   uia-client CAPTION   prints every element of the window captioned CAPTION, one a line:
//                        CONTROLTYPE|NAME|HEADINGLEVEL|LIVESETTING|FOCUSABLE|FOCUSED
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// An opaque handle type, so node handles cannot be mixed up with other Windows handles.
DECLARE_HANDLE(HUIANODE);

// Only the condition that every element meets is needed, so the enum and the struct carry just
// that member.
enum ConditionType { ConditionType_True = 0 };
struct UiaCondition {
  ConditionType conditionType;
};
struct UiaFindParams {
  int maxDepth;
  BOOL findFirst;
  BOOL excludeRoot;
  UiaCondition* findCondition;
};
struct UiaCacheRequest {
  UiaCondition* viewCondition;
  int scope;
  int* properties;
  int propertyCount;
  int* patterns;
  int patternCount;
  int elementMode;
};
constexpr int treeScopeElement = 1;
constexpr int elementModeFull = 1;

using NodeFromHandle = HRESULT(WINAPI*)(HWND, HUIANODE*);
using NodeFromVariant = HRESULT(WINAPI*)(VARIANT*, HUIANODE*);
using PropertyValueOf = HRESULT(WINAPI*)(HUIANODE, int, VARIANT*);
using Find = HRESULT(WINAPI*)(HUIANODE, UiaFindParams*, UiaCacheRequest*, SAFEARRAY**, SAFEARRAY**,
                              SAFEARRAY**);

// Control type, name, heading level, live setting, keyboard focusable, keyboard focus.
int properties[] = {30003, 30005, 30173, 30135, 30009, 30008};

// GetProcAddress gives a generic function pointer; the cast through void* turns it into F, and a
// name the DLL does not export comes back null, which main checks before any call.
template <class F>
F function(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

std::string utf8(const wchar_t* text) {
  // With -1 the count includes the terminating null, so a three-character ASCII name gives 4 and a
  // string of 3; the second call writes its terminator into the string's own spare byte. An empty
  // or unconvertible text gives an empty string.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

std::string textOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_BOOL:
      // Any nonzero boolVal reads as true, so VARIANT_TRUE prints true.
      return v.boolVal ? "true" : "false";
    case VT_BSTR:
      return v.bstrVal ? utf8(v.bstrVal) : "";
    // An empty VARIANT, as a property without a value leaves it, and any other type print as -.
    default:
      return "-";
  }
}

int fail(const char* what) {
  std::fprintf(stderr, "uia-client: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: uia-client CAPTION");
  HWND window = FindWindowA(nullptr, argv[1]);
  if (window == nullptr) return fail("no such window");
  HMODULE dll = LoadLibraryW(L"UIAutomationCore.dll");
  if (dll == nullptr) return fail("no UIAutomationCore.dll");
  auto nodeFromHandle = function<NodeFromHandle>(dll, "UiaNodeFromHandle");
  auto find = function<Find>(dll, "UiaFind");
  auto nodeFromVariant = function<NodeFromVariant>(dll, "UiaHUiaNodeFromVariant");
  auto propertyValueOf = function<PropertyValueOf>(dll, "UiaGetPropertyValue");
  if (!nodeFromHandle || !find || !nodeFromVariant || !propertyValueOf)
    return fail("no flat client API");
  HUIANODE root = nullptr;
  if (FAILED(nodeFromHandle(window, &root)) || root == nullptr) return fail("no element");
  UiaCondition everything{ConditionType_True};
  // A depth of -1 sets no limit, and with neither findFirst nor excludeRoot the search returns
  // every element under the window, the window's own included.
  UiaFindParams params{-1, FALSE, FALSE, &everything};
  // The cache request asks for the listed properties of each found element alone, with no
  // patterns.
  UiaCacheRequest cache{
      &everything, treeScopeElement, properties, int(std::size(properties)), nullptr,
      0,           elementModeFull};
  SAFEARRAY* data = nullptr;
  SAFEARRAY* offsets = nullptr;
  SAFEARRAY* structures = nullptr;
  if (FAILED(find(root, &params, &cache, &data, &offsets, &structures)) || data == nullptr)
    return fail("the search failed");
  // One row per element: the element itself first; its properties are asked of it one by one.
  LONG low[2] = {};
  LONG high[2] = {};
  // SAFEARRAY dimensions are numbered from 1, so dimension d + 1 gives the bounds of the rows when
  // d is 0 and of the columns when d is 1.
  for (UINT d = 0; d < 2; ++d) {
    SafeArrayGetLBound(data, d + 1, &low[d]);
    SafeArrayGetUBound(data, d + 1, &high[d]);
  }
  for (LONG row = low[0]; row <= high[0]; ++row) {
    // Column low[1] is the first of each row, the one that holds the element.
    LONG at[2] = {row, low[1]};
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(data, at, &element);
    HUIANODE node = nullptr;
    if (FAILED(nodeFromVariant(&element, &node)) || node == nullptr) return fail("no node");
    std::string line;
    for (int property : properties) {
      VARIANT v;
      VariantInit(&v);
      // Its result is not looked at: a property the call does not fill leaves v empty after
      // VariantInit, and textOf prints that as -.
      propertyValueOf(node, property, &v);
      line += (line.empty() ? "" : "|") + textOf(v);
      VariantClear(&v);
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
