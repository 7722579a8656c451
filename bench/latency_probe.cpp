// Input latency of a counter window, seen from outside as a user would: clicks on its button
// through XTest, and the time until the X server reports drawing in answer, through XDamage.
//
//   latency-probe [--name CAPTION] [--clicks N] [--seed S] [--timeout-ms T] [--samples FILE]
//
// Press latency: from sending a press until the first drawing on the window after it. Release
// latency: from sending the release until the first drawing over the count's line, that is the
// new count shown. Prints the medians and 95th percentiles in ms with the timeouts; --samples
// appends each measurement ("press 7.913", "release 8.204") to FILE so that runs can be pooled.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Options {
  std::string name = "Brindel Demo";
  int clicks = 100;
  unsigned seed = 1;
  milliseconds timeout{250};
  // The tooltip appears half a second after the pointer comes to rest, so a shorter quiet spell
  // could end just before it fades in.
  milliseconds quiet{700};
  milliseconds idleCheck{1000};
  milliseconds findWindow{30000};
  std::string samples;
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "latency-probe: %s\n", why.c_str());
  std::exit(1);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) fail("no value after " + a);
    const char* v = argv[++i];
    if (a == "--name") {
      o.name = v;
    } else if (a == "--clicks") {
      o.clicks = std::atoi(v);
    } else if (a == "--seed") {
      o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    } else if (a == "--timeout-ms") {
      o.timeout = milliseconds(std::atoi(v));
    } else if (a == "--samples") {
      o.samples = v;
    } else {
      fail("unknown option " + a);
    }
  }
  if (o.clicks < 1) fail("--clicks needs at least one");
  return o;
}

std::string windowName(Display* dpy, Window w) {
  static const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && type == utf8 && format == 8) {
    name.assign(reinterpret_cast<char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  if (!name.empty()) return name;
  char* legacy = nullptr;
  if (XFetchName(dpy, w, &legacy) != 0 && legacy != nullptr) {
    name = legacy;
    XFree(legacy);
  }
  return name;
}

// The viewable window captioned exactly `name`, searched depth first below `w`. A window
// manager, where there is one, puts the client's window inside a frame, hence the descent.
Window findNamed(Display* dpy, Window w, const std::string& name) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy, w, &attributes) != 0 && attributes.map_state == IsViewable &&
      windowName(dpy, w) == name) {
    return w;
  }
  Window root = None, parent = None, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n) == 0) return None;
  Window found = None;
  for (unsigned i = 0; i < n && found == None; ++i) found = findNamed(dpy, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

// A window may vanish between listing and asking about it; that is no error here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct Rect {
  int x0, y0, x1, y1;
  bool intersects(const XRectangle& r) const {
    return r.x < x1 && r.x + r.width > x0 && r.y < y1 && r.y + r.height > y0;
  }
};

class Probe {
 public:
  Probe(Display* dpy, Window window, int damageEvent)
      : dpy_(dpy), window_(window), damageEvent_(damageEvent) {
    damage_ = XDamageCreate(dpy_, window_, XDamageReportRawRectangles);
    XSync(dpy_, False);
  }
  ~Probe() { XDamageDestroy(dpy_, damage_); }

  struct Drawing {
    Clock::time_point at;
    XRectangle area;
  };

  // The next drawing on the window that the server reported after it handled request `serial`,
  // waiting until `deadline` at most. Every event that is read on the way is consumed.
  std::optional<Drawing> nextDrawing(Clock::time_point deadline, unsigned long serial = 0) {
    for (;;) {
      while (XPending(dpy_) > 0) {
        XEvent event;
        XNextEvent(dpy_, &event);
        const Clock::time_point at = Clock::now();
        if (event.type != damageEvent_ + XDamageNotify) continue;
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (notify.damage != damage_) continue;
        last_ = at;
        ++drawings_;
        // An event carries the sequence number of the last of our requests the server had
        // handled when it was made, so a smaller one shows drawing from before our input.
        if (notify.serial < serial) continue;
        return Drawing{at, notify.area};
      }
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return std::nullopt;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      ppoll(&fd, 1, &wait, nullptr);
    }
  }

  // Reads and drops everything until `until`.
  void idleUntil(Clock::time_point until) {
    while (nextDrawing(until)) {
    }
  }

  // Makes sure the server has handled everything sent so far and drops what it reported.
  void drain() {
    XSync(dpy_, False);
    while (XPending(dpy_) > 0) {
      XEvent event;
      XNextEvent(dpy_, &event);
      if (event.type == damageEvent_ + XDamageNotify) {
        last_ = Clock::now();
        ++drawings_;
      }
    }
  }

  // Waits until the window has not been drawn on for `quiet`; false if that took past `limit`.
  bool settle(milliseconds quiet, milliseconds limit) {
    const Clock::time_point give_up = Clock::now() + limit;
    last_ = Clock::now();
    while (Clock::now() < give_up) {
      if (!nextDrawing(std::min(last_ + quiet, give_up))) {
        if (Clock::now() >= last_ + quiet) return true;
      }
    }
    return false;
  }

  long drawings() const { return drawings_; }
  Clock::time_point lastDrawing() const { return last_; }

 private:
  Display* dpy_;
  Window window_;
  int damageEvent_;
  Damage damage_ = None;
  Clock::time_point last_{};
  long drawings_ = 0;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nearest rank: a figure that at least 95% of the measurements do not exceed.
double percentile95(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(v.size())));
  return v[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) fail("cannot open the display");
  // Closed after the probe, whose damage object lives on this connection.
  const std::unique_ptr<Display, int (*)(Display*)> connection(dpy, XCloseDisplay);
  int event = 0, error = 0, major = 0, minor = 0;
  if (XTestQueryExtension(dpy, &event, &error, &major, &minor) == 0) fail("no XTest");
  int damageEvent = 0;
  if (XDamageQueryExtension(dpy, &damageEvent, &error) == 0) fail("no XDamage");
  XDamageQueryVersion(dpy, &major, &minor);
  // Presses must reach the window even if some other client grabs the server.
  XTestGrabControl(dpy, True);

  const Window root = DefaultRootWindow(dpy);
  Window window = None;
  {
    auto* previous = XSetErrorHandler(ignoreErrors);
    const Clock::time_point give_up = Clock::now() + options.findWindow;
    while ((window = findNamed(dpy, root, options.name)) == None && Clock::now() < give_up) {
      poll(nullptr, 0, 100);
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
  }
  if (window == None) fail("no window captioned '" + options.name + "'");
  XWindowAttributes attributes;
  XGetWindowAttributes(dpy, window, &attributes);
  const int width = attributes.width, height = attributes.height;
  // The button's centre sits 44 pixels in from the bottom right corner (16 of margin and half
  // of its 56); the count's line lies centred, below the label, about 20 to 70 pixels under the
  // middle in both programs. Nothing else in that band of rows changes.
  const int buttonX = width - 44, buttonY = height - 44;
  const Rect countBand{0, height / 2 + 20, width, height / 2 + 70};
  int screenX = 0, screenY = 0;
  Window child = None;
  XTranslateCoordinates(dpy, window, root, buttonX, buttonY, &screenX, &screenY, &child);

  Probe probe(dpy, window, damageEvent);
  // From elsewhere in the window: a pointer already resting where the button appears under it
  // would make no motion, and the program would see no hover begin.
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), screenX - buttonX + width / 2,
                       screenY - buttonY + height / 4, CurrentTime);
  XFlush(dpy);
  probe.idleUntil(Clock::now() + milliseconds(100));
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), screenX, screenY, CurrentTime);
  XFlush(dpy);
  // At least the tooltip's delay and fade before the quiet spell may count.
  probe.idleUntil(Clock::now() + milliseconds(600));
  if (!probe.settle(options.quiet, milliseconds(15000))) {
    fail("the window never came to rest after the pointer moved onto its button");
  }
  // Anything drawn with no input at all would be taken for an answer to the clicks.
  probe.drain();
  const long before = probe.drawings();
  probe.idleUntil(Clock::now() + options.idleCheck);
  probe.drain();
  const long idleDrawings = probe.drawings() - before;

  // Seeded, so that runs compare; continuous, so that presses and releases land at every phase
  // of the program's frame interval.
  std::mt19937 random(options.seed);
  std::uniform_int_distribution<int> holdUs(40000, 80000), gapUs(60000, 150000);
  std::vector<double> presses, releases;
  int pressTimeouts = 0, releaseTimeouts = 0, whileAnimating = 0;
  for (int i = 0; i < options.clicks; ++i) {
    const microseconds hold(holdUs(random)), gap(gapUs(random));

    probe.drain();
    // Drawing in the last frame interval before the press: the program is animating.
    if (Clock::now() - probe.lastDrawing() < milliseconds(20)) ++whileAnimating;
    const unsigned long pressSerial = NextRequest(dpy);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    const Clock::time_point pressed = Clock::now();
    XFlush(dpy);
    // While the program animates, a frame it began just before the press reached it may still
    // be drawn after: a fraction of a millisecond in each 16, so a rare sample too short.
    if (auto drawing = probe.nextDrawing(pressed + options.timeout, pressSerial)) {
      presses.push_back(ms(drawing->at - pressed));
    } else {
      ++pressTimeouts;
    }
    probe.idleUntil(pressed + hold);

    probe.drain();
    const unsigned long releaseSerial = NextRequest(dpy);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    const Clock::time_point released = Clock::now();
    XFlush(dpy);
    const Clock::time_point deadline = released + options.timeout;
    bool shown = false;
    while (auto drawing = probe.nextDrawing(deadline, releaseSerial)) {
      if (countBand.intersects(drawing->area)) {
        releases.push_back(ms(drawing->at - released));
        shown = true;
        break;
      }
    }
    if (!shown) ++releaseTimeouts;
    probe.idleUntil(released + gap);
  }
  // Leaves the program at rest, as it found it, for whatever comes next.
  const Clock::time_point lastClick = Clock::now();
  const bool rested = probe.settle(options.quiet, milliseconds(15000));

  if (!options.samples.empty()) {
    std::ofstream out(options.samples, std::ios::app);
    for (double v : presses) out << "press " << v << '\n';
    for (double v : releases) out << "release " << v << '\n';
  }
  std::printf("window %dx%d, button at %d,%d, count in rows %d to %d\n", width, height, buttonX,
              buttonY, countBand.y0, countBand.y1);
  std::printf("idle_drawings %ld\n", idleDrawings);
  std::printf("clicks %d\n", options.clicks);
  std::printf("presses_while_animating %d\n", whileAnimating);
  std::printf("press_median_ms %.2f\n", median(presses));
  std::printf("press_p95_ms %.2f\n", percentile95(presses));
  std::printf("press_timeouts %d\n", pressTimeouts);
  std::printf("release_median_ms %.2f\n", median(releases));
  std::printf("release_p95_ms %.2f\n", percentile95(releases));
  std::printf("release_timeouts %d\n", releaseTimeouts);
  if (!rested) fail("the window was still being drawn on 15 s after the last click");
  std::printf("at_rest_after_ms %.0f\n", ms(probe.lastDrawing() - lastClick));
  return 0;
}
