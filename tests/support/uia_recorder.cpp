// A recording stand-in for UIAutomationCore.dll, for the test under Wine, whose own events go
// nowhere: installed in a throwaway prefix's system32 under the real name, with the real DLL
// renamed beside it (uiautomationcore-real.dll), it forwards the functions that serve clients
// (the window's provider, the host provider, disconnecting) to the real one and writes each
// event raised to the file named by UIA_RECORDER_LOG, one line a call: what was raised, its id,
// and the provider's automation id and runtime id, after a first line that says which file of
// it the program loaded.
//   module PATH
//   event EVENT_ID AUTOMATION_ID RUNTIME_ID
//   property PROPERTY_ID AUTOMATION_ID RUNTIME_ID
//   structure CHANGE_TYPE AUTOMATION_ID RUNTIME_ID
//   notification KIND AUTOMATION_ID RUNTIME_ID
// It stands for a screen reader that listens: UiaClientsAreListening says yes, where Wine 8's
// says no to every program, and the events end here. Wine 8's UiaRaiseAutomationEvent and
// UiaRaiseAutomationPropertyChangedEvent do nothing, and its UiaRaiseStructureChangedEvent is
// an unimplemented entry that ends the process, so forwarding them would prove nothing more.
// tools/windows/test.sh links in the real one's type library: the registry names this file for
// it, and COM reads it to carry Wine's client interfaces to another process.
#include <ole2.h>
#include <uiautomationcore.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr PROPERTYID automationIdProperty = 30011;

HMODULE realCore() {
  static const HMODULE dll = [] {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    std::wstring full(path, length);
    full += L"\\uiautomationcore-real.dll";
    return LoadLibraryW(full.c_str());
  }();
  return dll;
}

template <class F>
F real(const char* name) {
  HMODULE dll = realCore();
  return dll == nullptr ? nullptr
                        : reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

std::string narrow(BSTR text) {
  if (text == nullptr) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

std::string automationIdOf(IRawElementProviderSimple* provider) {
  VARIANT value;
  VariantInit(&value);
  std::string id = "-";
  if (SUCCEEDED(provider->GetPropertyValue(automationIdProperty, &value)) && value.vt == VT_BSTR)
    id = narrow(value.bstrVal);
  VariantClear(&value);
  return id.empty() ? "-" : id;
}

// The runtime id's numbers joined by dots, or "-" for a provider that leaves it to its host.
std::string runtimeIdOf(IRawElementProviderSimple* provider) {
  IRawElementProviderFragment* fragment = nullptr;
  if (FAILED(provider->QueryInterface(__uuidof(IRawElementProviderFragment),
                                      reinterpret_cast<void**>(&fragment))))
    return "-";
  SAFEARRAY* numbers = nullptr;
  std::string id;
  if (SUCCEEDED(fragment->GetRuntimeId(&numbers)) && numbers != nullptr) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(numbers, 1, &low);
    SafeArrayGetUBound(numbers, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      int n = 0;
      SafeArrayGetElement(numbers, &i, &n);
      id += (id.empty() ? "" : ".") + std::to_string(n);
    }
    SafeArrayDestroy(numbers);
  }
  fragment->Release();
  return id.empty() ? "-" : id;
}

std::string thisModulesPath() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModulesPath), &self);
  char path[MAX_PATH] = "-";
  GetModuleFileNameA(self, path, MAX_PATH);
  return path;
}

void record(const char* what, long id, IRawElementProviderSimple* provider) {
  static std::mutex mutex;
  static bool named = false;
  const char* path = std::getenv("UIA_RECORDER_LOG");
  if (path == nullptr || provider == nullptr) return;
  std::string lines = std::string(what) + " " + std::to_string(id) + " " +
                      automationIdOf(provider) + " " + runtimeIdOf(provider) + "\n";
  std::lock_guard lock(mutex);
  if (!std::exchange(named, true)) lines = "module " + thisModulesPath() + "\n" + lines;
  if (FILE* log = std::fopen(path, "a")) {
    std::fputs(lines.c_str(), log);
    std::fclose(log);
  }
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI UiaClientsAreListening() { return TRUE; }

__declspec(dllexport) LRESULT WINAPI
    UiaReturnRawElementProvider(HWND window, WPARAM wParam, LPARAM lParam,
                                IRawElementProviderSimple* provider) {
  using F = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
  const auto f = real<F>("UiaReturnRawElementProvider");
  return f != nullptr ? f(window, wParam, lParam, provider) : 0;
}

__declspec(dllexport) HRESULT WINAPI
    UiaHostProviderFromHwnd(HWND window, IRawElementProviderSimple** out) {
  using F = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
  const auto f = real<F>("UiaHostProviderFromHwnd");
  return f != nullptr ? f(window, out) : E_NOTIMPL;
}

__declspec(dllexport) HRESULT WINAPI UiaDisconnectProvider(IRawElementProviderSimple* provider) {
  using F = HRESULT(WINAPI*)(IRawElementProviderSimple*);
  const auto f = real<F>("UiaDisconnectProvider");
  return f != nullptr ? f(provider) : E_NOTIMPL;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id) {
  record("event", id, provider);
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseAutomationPropertyChangedEvent(IRawElementProviderSimple* provider, PROPERTYID id,
                                           VARIANT, VARIANT) {
  record("property", id, provider);
  return S_OK;
}

__declspec(dllexport) HRESULT WINAPI
    UiaRaiseStructureChangedEvent(IRawElementProviderSimple* provider, int changeType, int*, int) {
  record("structure", changeType, provider);
  return S_OK;
}

// Windows 10 1709's announcement; Wine 8 lacks it. Offered so that the test sees a count
// announced twice, should the bridge ever raise it beside the live-region event.
__declspec(dllexport) HRESULT WINAPI
    UiaRaiseNotificationEvent(IRawElementProviderSimple* provider, int kind, int, BSTR, BSTR) {
  record("notification", kind, provider);
  return S_OK;
}

}  // extern "C"
