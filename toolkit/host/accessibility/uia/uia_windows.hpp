#pragma once

// Windows' UI Automation provider headers as MinGW-w64 10 ships them, and what they lack.
#include <ole2.h>
#include <uiautomationcore.h>
#include <windows.h>
// The header names a parameter `new`, which C++ reserves.
#define new new_
#include <uiautomationcoreapi.h>
#undef new

// The headers stop at the provider interfaces: the Invoke pattern and the kinds of structure
// change are declared here as Windows' UIAutomationCore.h declares them.
enum StructureChangeType {
  StructureChangeType_ChildAdded = 0,
  StructureChangeType_ChildRemoved = 1,
  StructureChangeType_ChildrenInvalidated = 2,
  StructureChangeType_ChildrenBulkAdded = 3,
  StructureChangeType_ChildrenBulkRemoved = 4,
  StructureChangeType_ChildrenReordered = 5,
};

struct IInvokeProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
__CRT_UUID_DECL(IInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75,
                0x99, 0xa2)
