// Plays a window manager's and a launcher's parts against a program's X window, for the
// end-to-end test of the conventions the host keeps with them (wm_conventions_test.sh).
//   wm-probe resize WINDOW_ID SERIAL WIDTH HEIGHT OUT.png
//     prints the window's WM_PROTOCOLS, asks to be told when a frame at WIDTH x HEIGHT is shown
//     (_NET_WM_SYNC_REQUEST with SERIAL), resizes the window, waits until its counter reaches
//     SERIAL, and writes what the window showed then to OUT.png
//   wm-probe startup-messages
//     listens on the root window for startup notification messages: prints "listening" once it
//     does, then the first whole message, and exits
// Either gives up after 30 s with a message on stderr and status 1.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/sync.h>
#include <poll.h>

#include <brindel/image.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds deadline{30};

[[noreturn]] void giveUp(const std::string& why) {
  std::cerr << "wm-probe: " << why << "\n";
  std::exit(1);
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

void printProtocols(Display* display, Window window) {
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &protocols, &count) == 0) giveUp("no WM_PROTOCOLS");
  std::cout << "protocols:";
  for (int i = 0; i < count; ++i) {
    char* name = XGetAtomName(display, protocols[i]);
    std::cout << " " << name;
    XFree(name);
  }
  std::cout << std::endl;
  XFree(protocols);
}

XSyncCounter syncCounter(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom(display, "_NET_WM_SYNC_REQUEST_COUNTER"), 0, 1,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success ||
      type != XA_CARDINAL || format != 32 || count != 1) {
    giveUp("the window has no _NET_WM_SYNC_REQUEST_COUNTER");
  }
  const auto counter = static_cast<XSyncCounter>(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return counter;
}

std::uint64_t counterValue(Display* display, XSyncCounter counter) {
  XSyncValue value;
  if (!XSyncQueryCounter(display, counter, &value)) giveUp("the counter cannot be read");
  return std::uint64_t{static_cast<std::uint32_t>(XSyncValueHigh32(value))} << 32 |
         XSyncValueLow32(value);
}

void requestSync(Display* display, Window window, std::uint64_t serial) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, "WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom(display, "_NET_WM_SYNC_REQUEST"));
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = static_cast<long>(serial & 0xFFFFFFFF);
  event.xclient.data.l[3] = static_cast<long>(serial >> 32);
  XSendEvent(display, window, False, NoEventMask, &event);
}

brindel::Image windowPixels(Display* display, Window window, int width, int height) {
  XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (shot == nullptr) giveUp("the window's pixels cannot be read");
  brindel::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(image.data() + static_cast<long>(y) * image.stride());
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000 | (XGetPixel(shot, x, y) & 0xFFFFFF);
  }
  XDestroyImage(shot);
  return image;
}

int resize(Display* display, char** argv) {
  const auto window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  const std::uint64_t serial = std::strtoull(argv[3], nullptr, 0);
  const int width = std::atoi(argv[4]);
  const int height = std::atoi(argv[5]);
  printProtocols(display, window);
  const XSyncCounter counter = syncCounter(display, window);
  if (counterValue(display, counter) >= serial) giveUp("the counter is past the serial already");
  requestSync(display, window, serial);
  XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display);
  // The counter and the pixels are read with the server held, so that the program cannot draw
  // between the two; and read often, so that a counter set before its frame is caught.
  for (const auto start = Clock::now();;
       std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    if (Clock::now() - start > deadline) giveUp("the counter did not reach the serial in 30 s");
    XGrabServer(display);
    if (counterValue(display, counter) >= serial) break;
    XUngrabServer(display);
    XFlush(display);
  }
  const brindel::Image shown = windowPixels(display, window, width, height);
  XUngrabServer(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  if (attributes.width != width || attributes.height != height) {
    giveUp("the window is " + std::to_string(attributes.width) + "x" +
           std::to_string(attributes.height));
  }
  std::cout << "counter at " << serial << std::endl;
  return shown.writePng(argv[6]) ? 0 : 1;
}

int startupMessages(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom begin = atom(display, "_NET_STARTUP_INFO_BEGIN");
  const Atom more = atom(display, "_NET_STARTUP_INFO");
  XSelectInput(display, root, PropertyChangeMask);
  XSync(display, False);
  std::cout << "listening" << std::endl;
  // Pieces of a message come from one window, and messages from several may interleave.
  std::map<Window, std::string> messages;
  for (const auto start = Clock::now(); Clock::now() - start < deadline;) {
    if (XPending(display) == 0) {
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ClientMessage || event.xclient.format != 8) continue;
    const Atom type = event.xclient.message_type;
    if (type != begin && type != more) continue;
    std::string& message = messages[event.xclient.window];
    if (type == begin) message.clear();
    const char* bytes = event.xclient.data.b;
    const std::size_t length = strnlen(bytes, sizeof event.xclient.data.b);
    message.append(bytes, length);
    if (length < sizeof event.xclient.data.b) {
      std::cout << message << std::endl;
      return 0;
    }
  }
  giveUp("no startup notification message came in 30 s");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (!(command == "resize" && argc == 7) && !(command == "startup-messages" && argc == 2)) {
    std::cerr << "usage: wm-probe resize WINDOW_ID SERIAL WIDTH HEIGHT OUT.png\n"
                 "       wm-probe startup-messages\n";
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) giveUp("cannot open the display");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XSyncQueryExtension(display, &event, &error) || !XSyncInitialize(display, &major, &minor))
    giveUp("the server has no SYNC extension");
  return command == "resize" ? resize(display, argv) : startupMessages(display);
}
