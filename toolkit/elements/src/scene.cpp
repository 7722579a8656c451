#include <algorithm>
#include <brindel/element.hpp>
#include <brindel/scene.hpp>
#include <brindel/window_title.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace brindel {

namespace {

// The largest image side cairo can draw into, and a bound on the whole frame (256 MiB): a window
// larger than that is drawn clipped to its top left rather than allocating without limit.
constexpr int maxImageSide = 32767;
constexpr double maxImagePixels = 64.0 * 1024 * 1024;
constexpr double minRatio = 0.25;
constexpr double maxRatio = 8;

double sane(double logical) { return std::isfinite(logical) ? std::clamp(logical, 0.0, 1e6) : 0; }

Size saneSize(Size s) { return {sane(s.width), sane(s.height)}; }

double saneRatio(double ratio) {
  return std::isfinite(ratio) ? std::clamp(ratio, minRatio, maxRatio) : 1.0;
}

struct PixelSize {
  int width;
  int height;
};

PixelSize pixelsFor(Size logical, double ratio) {
  double w = std::min(std::ceil(logical.width * ratio), double(maxImageSide));
  double h = std::min(std::ceil(logical.height * ratio), double(maxImageSide));
  if (w * h > maxImagePixels) h = std::floor(maxImagePixels / w);
  return {static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

Scene::Scene(DescriptionPtr root, std::unique_ptr<TextEngine> text, const Clock& clock,
             Size logicalSize, double devicePixelRatio)
    : text_(std::move(text)),
      timers_(clock),
      logicalSize_(saneSize(logicalSize)),
      devicePixelRatio_(saneRatio(devicePixelRatio)),
      image_(pixelsFor(logicalSize_, devicePixelRatio_).width,
             pixelsFor(logicalSize_, devicePixelRatio_).height) {
  // For people tuning repaints: every repainted area is tinted, so that what flickers is what
  // a frame paints.
  const char* flash = std::getenv("BRINDEL_FLASH_REPAINTS");
  flashRepaints_ = flash != nullptr && std::string(flash) == "1";
  root_ = root->createElement();
  building_ = true;
  root_->mount(*this, nullptr, std::move(root));
  building_ = false;
}

Scene::~Scene() {
  if (root_) root_->unmount();
}

void Scene::resize(Size logicalSize, double devicePixelRatio) {
  // Hosts pass on what the platform reports; nonsense becomes the nearest sensible value.
  logicalSize = saneSize(logicalSize);
  devicePixelRatio = saneRatio(devicePixelRatio);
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

const std::string& Scene::title() const {
  static const std::string untitled;
  // Declared near the root, so the walk stops at the first element with more than one child or
  // none; in an application that is a few steps.
  for (const Element* at = root_.get(); at != nullptr;) {
    if (const auto* declared = dynamic_cast<const WindowTitle*>(&at->description())) {
      return declared->title();
    }
    const Element* only = nullptr;
    int children = 0;
    at->visitChildren([&](Element& child) {
      only = &child;
      ++children;
    });
    at = children == 1 ? only : nullptr;
  }
  return untitled;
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
  if (box != nullptr && (box->needsLayout() || box->size() != logicalSize_)) {
    box->layout(Constraints::tight(logicalSize_));
    // Layout may have moved boxes under a pointer that did not move.
    pointers_.refreshHover(*box);
    buildDirty();
  }
  const Rect window = Rect::at({}, logicalSize_);
  damage_ = box != nullptr ? damageTracker_.collect(*box, window) : std::vector<Rect>{};
  const PixelSize target = pixelsFor(logicalSize_, devicePixelRatio_);
  if (image_.width() != target.width || image_.height() != target.height) {
    image_ = Image(target.width, target.height);
    damage_ = {window};
    const bool clipped = target.width < std::ceil(logicalSize_.width * devicePixelRatio_) ||
                         target.height < std::ceil(logicalSize_.height * devicePixelRatio_);
    if (clipped && !warnedTooLarge_) {
      std::cerr << "brindel: the window (" << logicalSize_.width << "x" << logicalSize_.height
                << " at scale " << devicePixelRatio_ << ") is too large to draw whole; drawing its "
                << target.width << "x" << target.height << " pixels at the top left\n";
      warnedTooLarge_ = true;
    }
  }
  Canvas canvas(image_, devicePixelRatio_, drawingCache_);
  for (const Rect& area : damage_) {
    canvas.save();
    canvas.clip(area);
    // Beneath an opaque surface (the page's own background) white would never show.
    if (box == nullptr || !box->paintsOpaquely(area)) canvas.fill(colors::white);
    if (box != nullptr) box->paintTree(canvas);
    if (flashRepaints_) canvas.fill(Color{0x40FF00FF});
    canvas.restore();
  }
  return image_;
}

}  // namespace brindel
