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
    : scene_(
          std::make_unique<Scene>(std::move(root), textOrFail(), clock_, size, devicePixelRatio)) {
  pump();
}

void HeadlessHost::pump() {
  for (int i = 0;; ++i) {
    scene_->fireDueTimers();
    if (!scene_->needsFrame()) return;
    if (i == frameLimit) failProgrammingError("frames never settle: something rebuilds each frame");
    scene_->renderFrame();
    ++frames_;
  }
}

void HeadlessHost::advance(Milliseconds by) {
  const Milliseconds target = clock_.now() + by;
  while (clock_.now() < target) {
    // The next frame, or the next timer if it comes sooner, so that timers fire on time.
    Milliseconds step = Animations::frameInterval;
    if (auto timer = scene_->untilNextTimer()) step = std::clamp(*timer, Milliseconds{1}, step);
    clock_.set(std::min(target, clock_.now() + step));
    scene_->fireDueTimers();
    if (scene_->needsFrame() || scene_->animating()) {
      scene_->renderFrame();
      ++frames_;
    }
  }
  clock_.set(target);
  pump();
}

void HeadlessHost::resize(Size size, double devicePixelRatio) {
  scene_->resize(size, devicePixelRatio);
  pump();
}

void HeadlessHost::pointer(PointerEvent::Phase phase, Offset at, PointerEvent::Device device) {
  scene_->dispatch({phase, at, device});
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
  scene_->dispatch(KeyEvent{phase, key, shift, repeat});
  pump();
}

void HeadlessHost::pressKey(KeyEvent::Key which, bool shift) {
  key(KeyEvent::Phase::down, which, shift);
  key(KeyEvent::Phase::up, which, shift);
}

std::vector<Element*> HeadlessHost::findAll(
    const std::function<bool(const Element&)>& matches) const {
  std::vector<Element*> found;
  collect(scene_->root(), matches, found);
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
