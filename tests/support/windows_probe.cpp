// Looks at and pokes the program's window from another Windows process, for the tests under
// Wine, which can neither move a window to another monitor nor change a monitor's scale.
//   windows-probe client            prints the client area on the screen: LEFT TOP WIDTH HEIGHT
//   windows-probe frame             prints the window's frame on the screen, then the work
//                                   area of its monitor: LEFT TOP RIGHT BOTTOM for each
//   windows-probe dpi DPI           tells the window its DPI is now DPI, as Windows does when
//                                   the window reaches a monitor of another scale: first
//                                   WM_GETDPISCALEDSIZE, then WM_DPICHANGED with the size the
//                                   window asked for
//   windows-probe close             asks the window to close, as its close button does
//   windows-probe announce NAME     tells every window that the setting NAME changed, as Windows'
//                                   settings do once they have written it to the registry
//   windows-probe animations on|off sets "Show animations in Windows" as its settings page
//                                   does, which tells every window
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT getDpiScaledSizeMessage = 0x02E4;
constexpr UINT dpiChangedMessage = 0x02E0;

HWND programWindow() {
  HWND window = FindWindowW(nullptr, L"Brindel Demo");
  if (window == nullptr) {
    std::fprintf(stderr, "windows-probe: no window captioned 'Brindel Demo'\n");
    std::exit(1);
  }
  return window;
}

int printClientArea(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  return 0;
}

int printFrameAndWorkArea(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  std::printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom,
              work.left, work.top, work.right, work.bottom);
  return 0;
}

// A message's pointer names memory in whichever process reads it: the window's own, or this one
// where Wine copies the message's data across. A block at the same address in both serves
// either way.
class SharedBlock {
 public:
  SharedBlock(HWND window, SIZE_T size) : size_(size) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    for (int attempt = 0; process_ != nullptr && address_ == nullptr && attempt < 64; ++attempt) {
      void* there =
          VirtualAllocEx(process_, nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
      if (there != nullptr &&
          VirtualAlloc(there, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) == there) {
        address_ = there;
      }
      // A block that is taken here stays reserved there, so that the next attempt lands elsewhere.
    }
    if (address_ == nullptr) {
      std::fprintf(stderr, "windows-probe: cannot share memory with the program\n");
      std::exit(1);
    }
  }

  void* address() const { return address_; }
  void write(const void* data) {
    std::memcpy(address_, data, size_);
    WriteProcessMemory(process_, address_, data, size_, nullptr);
  }
  // What the window wrote, in whichever copy it wrote to.
  void read(void* data, const void* before) const {
    ReadProcessMemory(process_, address_, data, size_, nullptr);
    if (std::memcmp(data, before, size_) == 0) std::memcpy(data, address_, size_);
  }

 private:
  SIZE_T size_;
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

int changeDpi(HWND window, unsigned dpi) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const SIZE before{frame.right - frame.left, frame.bottom - frame.top};
  SharedBlock sizeBlock(window, sizeof(SIZE));
  sizeBlock.write(&before);
  if (!SendMessageW(window, getDpiScaledSizeMessage, dpi,
                    reinterpret_cast<LPARAM>(sizeBlock.address()))) {
    std::fprintf(stderr, "windows-probe: the window left its size at the new DPI to Windows\n");
    return 1;
  }
  SIZE asked{};
  sizeBlock.read(&asked, &before);
  const RECT suggested{frame.left, frame.top, frame.left + asked.cx, frame.top + asked.cy};
  SharedBlock rectBlock(window, sizeof(RECT));
  rectBlock.write(&suggested);
  SendMessageW(window, dpiChangedMessage, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(rectBlock.address()));
  std::printf("window %ldx%ld at %u dpi asked for %ldx%ld\n", before.cx, before.cy, dpi, asked.cx,
              asked.cy);
  return 0;
}

// Windows' settings broadcast the change to every top-level window, a section's name in lParam.
int announceSettingChange(const char* name) {
  const std::wstring wide(name, name + std::strlen(name));
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                             reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 5000,
                             &result)
             ? 0
             : 1;
}

int setAnimations(bool on) {
  return SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0,
                               reinterpret_cast<PVOID>(static_cast<INT_PTR>(on)),
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // In the program's own units, pixels: a process unaware of DPI is told coordinates scaled to
  // 96 dpi when the system's scale is another.
  SetProcessDPIAware();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "client" && argc == 2) return printClientArea(programWindow());
  if (command == "frame" && argc == 2) return printFrameAndWorkArea(programWindow());
  if (command == "close" && argc == 2) return PostMessageW(programWindow(), WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == "announce" && argc == 3) return announceSettingChange(argv[2]);
  if (command == "animations" && argc == 3) {
    const std::string setting = argv[2];
    if (setting == "on" || setting == "off") return setAnimations(setting == "on");
  }
  if (command == "dpi" && argc == 3) {
    const long dpi = std::strtol(argv[2], nullptr, 10);
    if (dpi >= 48 && dpi <= 960) return changeDpi(programWindow(), static_cast<unsigned>(dpi));
  }
  std::fprintf(
      stderr,
      "usage: windows-probe client | frame | dpi DPI (48 to 960) | close | announce NAME |\n"
      "       animations on|off\n");
  return 2;
}
