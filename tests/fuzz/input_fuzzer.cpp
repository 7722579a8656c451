// Arbitrary input for the real application through the headless host: pointer, keys, window
// sizes (0x0 to 32767x32767 asked, at most 480 device px a side drawn), scales (nonsense
// included) and a clock that jumps both ways. Besides the sanitizers' own checks, the count on
// screen must equal the presses that completed, by a model of what completes a press:
//  - pointer: a primary down over the button's circle, then a primary up over it, with no long
//    press (a finger held for the long-press delay, which shows the tooltip instead) and no other
//    primary down in between; other buttons press nothing;
//  - keyboard: Enter or Space going down, not a repeat, not while one is already held: the
//    button has focus from the start, and Tab and a screen reader keep it there;
//  - screen reader: a request to activate the button; requests to activate the count or a node
//    that is not there do nothing.
#include <algorithm>
#include <brindel/widgets.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "app_under_test.hpp"
#include "screen_text.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  int u16() { return byte() | (byte() << 8); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr Size sizes[] = {{0, 0},     {1, 1},       {72, 72},    {200, 150},
                          {800, 600}, {1920, 1080}, {100, 2000}, {3000, 20}};
constexpr Size largest{32767, 32767};
constexpr double ratios[] = {1,
                             2,
                             1.5,
                             0.5,
                             3,
                             0,
                             -1,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             100};

// Frames of at most 480 device px a side keep an input to milliseconds. Larger windows, up to
// those too large to draw whole, and nonsense sizes are for the application's unit tests.
constexpr double largestSide = 480;

Size fitted(Size window, double devicePixelRatio) {
  const double most = std::floor(largestSide / devicePixelRatio);
  return {std::min(window.width, most), std::min(window.height, most)};
}

struct Model {
  Size window{400, 300};  // small, so that frames paint quickly
  Milliseconds now{0};
  std::optional<Milliseconds> pressedAt;  // a pointer press on the button still in play
  bool pressedByTouch = false;
  bool keyHeld = false;
  long long presses = 0;

  // The button: a 56 px circle 16 px in from the bottom right, and only where the window is.
  bool overButton(Offset p) const {
    const Rect square{window.width - 72, window.height - 72, 56, 56};
    const Offset d = p - square.centre();
    return Rect::at({}, window).contains(p) && square.contains(p) &&
           d.x * d.x + d.y * d.y <= 28 * 28;
  }
  void timePassed() {
    if (pressedAt && pressedByTouch && now >= *pressedAt + DesktopPreferences{}.longPressDelay)
      pressedAt.reset();
  }
};

SemanticsId buttonNode(HeadlessHost& host) {
  const std::shared_ptr<const SemanticsTree> tree = host.loop().semanticsTree();
  for (const auto& node : tree->nodes()) {
    if (node->role == SemanticsRole::button) return node->id;
  }
  return 0;
}

SemanticsId countNode(HeadlessHost& host) {
  const std::shared_ptr<const SemanticsTree> tree = host.loop().semanticsTree();
  for (const auto& node : tree->nodes()) {
    if (node->role == SemanticsRole::text && !node->name.empty() &&
        (std::isdigit(static_cast<unsigned char>(node->name[0])) || node->name[0] == '-')) {
      return node->id;
    }
  }
  return 0;
}

// One text engine and drawing cache serve a thousand inputs in turn, as a window keeps them across
// its frames: made afresh for each input, they took most of its time. What they keep decides how
// fast a frame is drawn, never what it shows. Renewed now and then, so that making and dropping
// them stays among what the fuzzer runs, and what they keep stays bounded.
const DrawingResources& sharedDrawing() {
  constexpr int inputsServed = 1000;
  static std::optional<DrawingResources> shared;
  static int served = 0;
  if (served++ % inputsServed == 0) shared.emplace();
  return *shared;
}

long long shownCount(const HeadlessHost& host) {
  for (const std::string& t : drawnTexts(host)) {
    if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-')) {
      return std::stoll(t);
    }
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  Model model;
  auto host = startApplication(model.window, 1, sharedDrawing());
  while (!in.empty()) {
    const std::uint8_t opByte = in.byte();
    const int op = opByte % 10;
    if (op <= 2) {
      const Offset p{double(in.u16() % 2200) - 100, double(in.u16() % 1400) - 100};
      // The op byte's tens pick the pointer's kind and button; 0 is a mouse's primary button.
      const auto kind = static_cast<PointerEvent::Kind>(opByte / 10 % 3);
      const auto button = static_cast<PointerEvent::Button>(opByte / 30 % 4);
      const bool primary = button == PointerEvent::Button::primary;
      if (op == 0) host->pointer(PointerEvent::Phase::move, p, kind);
      if (op == 1) {
        host->pointer(PointerEvent::Phase::down, p, kind, button);
        if (primary) {
          model.pressedAt = model.overButton(p) ? std::optional(model.now) : std::nullopt;
          model.pressedByTouch = kind == PointerEvent::Kind::touch;
        }
      }
      if (op == 2) {
        host->pointer(PointerEvent::Phase::up, p, kind, button);
        if (primary && model.pressedAt && model.overButton(p)) ++model.presses;
        if (primary) model.pressedAt.reset();
      }
    } else if (op == 3) {
      host->leaveWindow();
    } else if (op == 4) {
      const std::uint8_t bits = in.byte();
      const auto key = static_cast<KeyEvent::Key>(bits % 5);
      const auto phase = (bits & 0x08) ? KeyEvent::Phase::up : KeyEvent::Phase::down;
      const bool shift = bits & 0x10;
      const bool repeat = bits & 0x20;
      host->key(phase, key, shift, repeat);
      const bool activates = key == KeyEvent::Key::enter || key == KeyEvent::Key::space;
      if (activates) {
        if (phase == KeyEvent::Phase::down && !repeat && !model.keyHeld) {
          ++model.presses;
          model.keyHeld = true;
        } else if (phase == KeyEvent::Phase::up) {
          model.keyHeld = false;
        }
      }
    } else if (op == 5) {
      const std::uint8_t pick = in.byte();
      model.window = pick == 255  ? largest
                     : pick < 200 ? sizes[pick % std::size(sizes)]
                                  : Size{double(in.u16() % 2500), double(in.u16() % 2500)};
      model.window = fitted(model.window, host->loop().devicePixelRatio());
      host->resize(model.window, host->loop().devicePixelRatio());
    } else if (op == 6) {
      FrameLoop& loop = host->loop();
      loop.resize(model.window, ratios[in.byte() % std::size(ratios)]);
      model.window = fitted(model.window, loop.devicePixelRatio());
      host->resize(model.window, loop.devicePixelRatio());
    } else if (op == 7 || op == 8) {
      const Milliseconds by{in.u16() % 1200};
      host->advance(op == 7 ? by : -by);
      model.now += op == 7 ? by : -by;
    } else {
      // A 9 with nothing after it, or with a multiple of 4, closes the window.
      const std::uint8_t request = in.byte() % 4;
      if (request == 0) break;
      host->enableSemantics();
      if (request == 1) {
        host->requestSemanticsAction(buttonNode(*host), SemanticsAction::activate);
        ++model.presses;
      } else if (request == 2) {
        host->requestSemanticsAction(buttonNode(*host), SemanticsAction::focus);
      } else {
        host->requestSemanticsAction(countNode(*host), SemanticsAction::activate);
        host->requestSemanticsAction(0, SemanticsAction::focus);
      }
    }
    model.timePassed();
  }
  const long long shown = shownCount(*host);
  if (shown != model.presses) {
    std::fprintf(stderr, "count on screen %lld, presses completed %lld\n", shown, model.presses);
    std::abort();
  }
  return 0;
}
