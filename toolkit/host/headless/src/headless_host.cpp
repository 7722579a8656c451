#include <brindel/headless.hpp>
#include <brindel/widgets.hpp>
#include <iostream>

namespace brindel::testing {

namespace {

constexpr int frameLimit = 100;  // a pump that never settles is a fault worth a loud stop

std::unique_ptr<TextEngine> textOrFail() {
  std::string error;
  std::unique_ptr<TextEngine> engine = TextEngine::create(error);
  if (!engine) failProgrammingError("the headless host has no fonts: " + error);
  return engine;
}

void collect(Element& element, const std::function<bool(const Element&)>& matches,
             std::vector<Element*>& found) {
  if (matches(element)) found.push_back(&element);
  element.visitChildren([&](Element& child) { collect(child, matches, found); });
}

}  // namespace

HeadlessHost::HeadlessHost(DescriptionPtr root, Size size, double devicePixelRatio)
    : loop_(std::make_unique<FrameLoop>(std::move(root), textOrFail(), clock_, size,
                                        devicePixelRatio)) {
  pump();
}

// The window's loop with its sleep taken out: what is due now is done now.
void HeadlessHost::pump() {
  for (int i = 0; loop_->frameIfDue(); ++i) {
    ++frames_;
    if (i == frameLimit) failProgrammingError("frames never settle: something rebuilds each frame");
  }
}

void HeadlessHost::advance(Milliseconds by) {
  const Milliseconds target = clock_.now() + by;
  while (clock_.now() < target) {
    // The window's loop would sleep this long: until the next frame or timer.
    const Milliseconds step = loop_->sleepLimit().value_or(target - clock_.now());
    clock_.set(std::min(target, clock_.now() + std::max(step, Milliseconds{1})));
    const int before = frames_;
    pump();
    // A test looks at the screen as it is at `target`: while something animates, that is a
    // frame drawn then, where a window's loop would draw it up to a frame interval later.
    if (clock_.now() == target && frames_ == before && loop_->animating()) {
      loop_->renderFrame();
      ++frames_;
    }
  }
  clock_.set(target);
  pump();
}

void HeadlessHost::resize(Size size, double devicePixelRatio) {
  loop_->resize(size, devicePixelRatio);
  pump();
}

void HeadlessHost::pointer(PointerEvent::Phase phase, Offset at, PointerEvent::Device device) {
  loop_->dispatch({phase, at, device});
  pump();
}

void HeadlessHost::tap(Offset at) {
  pointer(PointerEvent::Phase::move, at);
  pointer(PointerEvent::Phase::down, at);
  pointer(PointerEvent::Phase::up, at);
}

void HeadlessHost::hover(Offset at) { pointer(PointerEvent::Phase::move, at); }

void HeadlessHost::longPress(Offset at) {
  pointer(PointerEvent::Phase::down, at, PointerEvent::Device::touch);
  advance(PointerArea::longPressDelay);
  pointer(PointerEvent::Phase::up, at, PointerEvent::Device::touch);
}

void HeadlessHost::leaveWindow() { pointer(PointerEvent::Phase::leave, {}); }

void HeadlessHost::key(KeyEvent::Phase phase, KeyEvent::Key key, bool shift, bool repeat) {
  loop_->dispatch(KeyEvent{phase, key, shift, repeat});
  pump();
}

void HeadlessHost::pressKey(KeyEvent::Key which, bool shift) {
  key(KeyEvent::Phase::down, which, shift);
  key(KeyEvent::Phase::up, which, shift);
}

std::vector<Element*> HeadlessHost::findAll(
    const std::function<bool(const Element&)>& matches) const {
  std::vector<Element*> found;
  collect(loop_->root(), matches, found);
  return found;
}

std::vector<Rect> HeadlessHost::findText(const std::string& text) const {
  std::vector<Rect> rects;
  for (Element* e : findAll([&](const Element& e) {
         const auto* p = dynamic_cast<const Paragraph*>(&e.description());
         return p != nullptr && p->text() == text;
       })) {
    rects.push_back(e->globalBounds());
  }
  return rects;
}

std::vector<std::string> HeadlessHost::texts() const {
  std::vector<std::string> all;
  for (Element* e : findByType<Paragraph>()) {
    all.push_back(static_cast<const Paragraph&>(e->description()).text());
  }
  return all;
}

}  // namespace brindel::testing
