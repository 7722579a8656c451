#include <algorithm>
#include <brindel/element.hpp>
#include <brindel/scene.hpp>
#include <cmath>

namespace brindel {

namespace {

// The largest image side cairo can draw into; larger windows are drawn clipped to it.
constexpr int maxImageSide = 32767;

int pixels(double logical, double ratio) {
  const double value = std::ceil(logical * ratio);
  return static_cast<int>(std::clamp(value, 0.0, static_cast<double>(maxImageSide)));
}

}  // namespace

Scene::Scene(DescriptionPtr root, std::unique_ptr<TextEngine> text, const Clock& clock,
             Size logicalSize, double devicePixelRatio)
    : text_(std::move(text)),
      timers_(clock),
      logicalSize_(logicalSize),
      devicePixelRatio_(devicePixelRatio),
      image_(pixels(logicalSize.width, devicePixelRatio),
             pixels(logicalSize.height, devicePixelRatio)) {
  root_ = root->createElement();
  building_ = true;
  root_->mount(*this, nullptr, std::move(root));
  building_ = false;
}

Scene::~Scene() {
  if (root_) root_->unmount();
}

void Scene::resize(Size logicalSize, double devicePixelRatio) {
  if (logicalSize == logicalSize_ && devicePixelRatio == devicePixelRatio_) return;
  logicalSize_ = logicalSize;
  devicePixelRatio_ = devicePixelRatio;
  needsFrame_ = true;
}

void Scene::dispatch(const PointerEvent& event) {
  if (Box* box = root_->box()) pointers_.dispatch(*box, event);
}

void Scene::dispatch(const KeyEvent& event) {
  if (Box* box = root_->box()) focus_.dispatch(*box, event);
}

std::optional<Milliseconds> Scene::sleepLimit() const {
  if (needsFrame_) return Milliseconds{0};
  std::optional<Milliseconds> limit = timers_.untilNext();
  if (animations_.active()) {
    limit = std::min(limit.value_or(Animations::frameInterval), Animations::frameInterval);
  }
  return limit;
}

void Scene::scheduleBuild(Element& element) {
  dirty_.push_back(&element);
  needsFrame_ = true;
}

void Scene::forget(Element& element) { std::erase(dirty_, &element); }

void Scene::buildDirty() {
  building_ = true;
  // Shallowest first: rebuilding a parent usually rebuilds the child too, and then the child's
  // own turn finds it clean. A rebuild can dirty more elements, so look again each time.
  while (!dirty_.empty()) {
    auto shallowest = std::min_element(dirty_.begin(), dirty_.end(), [](Element* a, Element* b) {
      return a->depth() < b->depth();
    });
    Element* next = *shallowest;
    dirty_.erase(shallowest);
    next->rebuildIfDirty();
  }
  building_ = false;
}

const Image& Scene::renderFrame() {
  animations_.tick(timers_.now());
  buildDirty();
  needsFrame_ = false;
  Box* box = root_->box();
  if (box != nullptr) {
    box->layout(Constraints::tight(logicalSize_));
    // Layout may have moved boxes under a pointer that did not move.
    pointers_.refreshHover(*box);
    buildDirty();
  }
  const int width = pixels(logicalSize_.width, devicePixelRatio_);
  const int height = pixels(logicalSize_.height, devicePixelRatio_);
  if (image_.width() != width || image_.height() != height) image_ = Image(width, height);
  Canvas canvas(image_, devicePixelRatio_, shadows_);
  canvas.fill(colors::white);
  if (box != nullptr) box->paintTree(canvas);
  return image_;
}

}  // namespace brindel
