#include <algorithm>
#include <brindel/diagnostic.hpp>
#include <brindel/element.hpp>
#include <brindel/frame_loop.hpp>
#include <cmath>
#include <cstdlib>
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

Milliseconds saneDelay(Milliseconds delay) {
  return std::clamp(delay, Milliseconds{0}, Milliseconds{10000});
}

// What a platform reports is passed on as it comes; nonsense becomes the nearest sensible value.
DesktopPreferences sanePreferences(DesktopPreferences p) {
  p.textScale = std::isfinite(p.textScale) ? std::clamp(p.textScale, 0.5, 4.0) : 1.0;
  p.hoverDelay = saneDelay(p.hoverDelay);
  p.longPressDelay = saneDelay(p.longPressDelay);
  p.doubleClickTime = saneDelay(p.doubleClickTime);
  return p;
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

Image frameImage(PixelSize size, PixelStorage* storage) {
  return storage != nullptr ? Image(size.width, size.height, *storage)
                            : Image(size.width, size.height);
}

// For people tuning repaints: every repainted area is tinted, so that what flickers is what a
// frame paints.
bool flashRepaintsWanted() {
  const char* flash = std::getenv("BRINDEL_FLASH_REPAINTS");
  return flash != nullptr && std::string(flash) == "1";
}

DescriptionPtr withPreferences(const std::shared_ptr<const DesktopPreferences>& preferences,
                               const DescriptionPtr& application) {
  return provide(preferences, application);
}

}  // namespace

FrameLoop::FrameLoop(DescriptionPtr root, std::shared_ptr<TextEngine> text, const Clock& clock,
                     Size logicalSize, double devicePixelRatio,
                     std::shared_ptr<DrawingCache> drawing, PixelStorage* frameStorage,
                     DesktopPreferences preferences)
    : clock_(clock),
      application_(std::move(root)),
      preferences_(std::make_shared<const DesktopPreferences>(sanePreferences(preferences))),
      drawingCache_(std::move(drawing)),
      frameStorage_(frameStorage),
      logicalSize_(saneSize(logicalSize)),
      devicePixelRatio_(saneRatio(devicePixelRatio)),
      image_(frameImage(pixelsFor(logicalSize_, devicePixelRatio_), frameStorage_)),
      flashRepaints_(flashRepaintsWanted()),
      builds_(withPreferences(preferences_, application_), std::move(text), clock) {}

void FrameLoop::setPreferences(const DesktopPreferences& preferences) {
  const DesktopPreferences sane = sanePreferences(preferences);
  if (sane == *preferences_) return;
  preferences_ = std::make_shared<const DesktopPreferences>(sane);
  builds_.updateRoot(withPreferences(preferences_, application_));
}

void FrameLoop::resize(Size logicalSize, double devicePixelRatio) {
  // Hosts pass on what the platform reports; nonsense becomes the nearest sensible value.
  logicalSize = saneSize(logicalSize);
  devicePixelRatio = saneRatio(devicePixelRatio);
  if (logicalSize == logicalSize_ && devicePixelRatio == devicePixelRatio_) return;
  logicalSize_ = logicalSize;
  devicePixelRatio_ = devicePixelRatio;
  resized_ = true;
}

void FrameLoop::dispatch(const PointerEvent& event) {
  if (Box* box = root().box()) pointers_.dispatch(*box, event);
}

void FrameLoop::dispatch(const KeyEvent& event) {
  const Box* focusedBefore = focus_.focused();
  if (Box* box = root().box()) focus_.dispatch(*box, event);
  noteFocusMoves(focusedBefore);
}

void FrameLoop::dispatch(const SemanticsActionRequest& request) {
  Box* rootBox = root().box();
  if (semantics_ == nullptr || rootBox == nullptr) return;
  const SemanticsNode* node = semantics_->tree()->find(request.node);
  // A screen reader may act on what it read before the screen moved on; that is not an error.
  if (node == nullptr || !node->actions.contains(request.action)) return;
  Box* box = semantics_->boxOf(*rootBox, request.node);
  if (box == nullptr) return;
  const Box* focusedBefore = focus_.focused();
  switch (request.action) {
    case SemanticsAction::activate:
      // May rebuild the tree; nothing of `box` is used after it.
      box->performSemanticsAction(request.action);
      break;
    case SemanticsAction::focus:
      // A screen reader's user moves focus from the keyboard, which shows the indicator.
      if (Box* target = SemanticsTracker::focusTargetOf(*box))
        focus_.focus(target, FocusRouter::Indicator::shown);
      break;
  }
  noteFocusMoves(focusedBefore);
}

void FrameLoop::noteFocusMoves(const Box* focusedBefore) {
  if (semantics_ != nullptr && focus_.focused() != focusedBefore) semanticsDue_ = true;
}

void FrameLoop::enableSemantics() {
  if (semantics_ != nullptr) return;
  semantics_ = std::make_unique<SemanticsTracker>();
  semanticsDue_ = true;
}

std::shared_ptr<const SemanticsTree> FrameLoop::semanticsTree() const {
  return semantics_ != nullptr ? semantics_->tree() : nullptr;
}

std::optional<Milliseconds> FrameLoop::untilAnimationFrame() const {
  if (!animating()) return std::nullopt;
  if (!lastFrame_) return Milliseconds{0};
  return std::max(Milliseconds{0}, *lastFrame_ + Animations::frameInterval - clock_.now());
}

std::optional<Milliseconds> FrameLoop::sleepLimit() const {
  if (exposed_ || needsFrame()) return Milliseconds{0};
  const std::optional<Milliseconds> timer = untilNextTimer();
  const std::optional<Milliseconds> frame = untilAnimationFrame();
  if (timer && frame) return std::min(*timer, *frame);
  return timer ? timer : frame;
}

std::optional<Frame> FrameLoop::frameIfDue() {
  builds_.timers().fireDue();
  const std::optional<Milliseconds> animation = untilAnimationFrame();
  const bool due = needsFrame() || (animation && *animation == Milliseconds{0});
  if (!due && !exposed_) return std::nullopt;
  std::span<const Rect> repainted;
  if (due) {
    renderFrame();
    repainted = damage_;
  }
  std::span<const Rect> damage = repainted;
  if (exposed_) {
    everything_ = Rect::at({}, logicalSize_);
    damage = {&everything_, 1};
    exposed_ = false;
  }
  const SemanticsUpdate* semantics = due && semanticsUpdate_ ? &*semanticsUpdate_ : nullptr;
  return Frame{image_, damage, repainted, devicePixelRatio_, semantics, builds_.title()};
}

Box* FrameLoop::layOut() {
  Box* box = root().box();
  if (box != nullptr && (box->needsLayout() || box->size() != logicalSize_)) {
    box->layout(Constraints::tight(logicalSize_));
    // Layout may have moved boxes under a pointer that did not move.
    pointers_.refreshHover(*box);
    builds_.buildDirty();
  }
  return box;
}

const Image& FrameLoop::renderFrame() {
  lastFrame_ = clock_.now();
  builds_.animations().tick(*lastFrame_);
  builds_.buildDirty();
  giveFirstFocus();
  resized_ = false;
  Box* box = layOut();
  paint(box);
  collectSemantics(box);
  return image_;
}

// Once, when the first tree is built: what a key does is known from the start, and a screen
// reader has a focused control to speak with the window.
void FrameLoop::giveFirstFocus() {
  Box* box = root().box();
  if (firstFocusGiven_ || box == nullptr) return;
  firstFocusGiven_ = true;
  focus_.focusFirst(*box);
  // What heard of it may have marked its element to build again, before layout.
  builds_.buildDirty();
}

void FrameLoop::collectSemantics(Box* box) {
  semanticsUpdate_.reset();
  semanticsDue_ = false;
  if (semantics_ == nullptr || box == nullptr) return;
  semanticsUpdate_ = semantics_->collect(*box, focus_.focused());
  announceLiveRegions(*lastFrame_);
}

void FrameLoop::announceLiveRegions(Milliseconds now) {
  const std::span<const SemanticsChange> changed =
      semanticsUpdate_ ? std::span<const SemanticsChange>(semanticsUpdate_->changed)
                       : std::span<const SemanticsChange>();
  std::vector<SemanticsAnnouncement> said =
      liveRegions_.announce(*semantics_->tree(), changed, now);
  if (!said.empty()) {
    // A held change comes due in a frame that may change nothing else.
    if (!semanticsUpdate_) {
      semanticsUpdate_.emplace();
      semanticsUpdate_->tree = semantics_->tree();
    }
    semanticsUpdate_->announcements = std::move(said);
  }
  if (const std::optional<Milliseconds> due = liveRegions_.nextDue())
    liveRegionDue_ = builds_.timers().schedule(*due - now, [this] { semanticsDue_ = true; });
  else
    liveRegionDue_.cancel();
}

// Pixels that stay inside the window keep what they show: boxes that moved or changed say what
// to repaint of them, and only what comes into view is painted besides. At another density
// every pixel is another one, and all of them are painted.
void FrameLoop::fitImage(Rect window) {
  const PixelSize target = pixelsFor(logicalSize_, devicePixelRatio_);
  const bool sameDensity = paintedRatio_ == devicePixelRatio_;
  if (sameDensity && image_.width() == target.width && image_.height() == target.height) return;
  const Rect kept{0, 0, std::floor(image_.width() / devicePixelRatio_),
                  std::floor(image_.height() / devicePixelRatio_)};
  const bool whole = image_.resize(target.width, target.height);
  paintedRatio_ = devicePixelRatio_;
  if (!sameDensity) {
    damageTracker_.add(window);
  } else {
    damageTracker_.add({kept.right(), 0, window.right() - kept.right(), window.bottom()});
    damageTracker_.add({0, kept.bottom(), kept.right(), window.bottom() - kept.bottom()});
  }
  const bool clipped = target.width < std::ceil(logicalSize_.width * devicePixelRatio_) ||
                       target.height < std::ceil(logicalSize_.height * devicePixelRatio_);
  if (clipped && !warnedTooLarge_) {
    printDiagnostic("brindel: the window (", logicalSize_.width, "x", logicalSize_.height,
                    " at scale ", devicePixelRatio_, ") is too large to draw whole; drawing its ",
                    target.width, "x", target.height, " pixels at the top left");
    warnedTooLarge_ = true;
  }
  if (!whole && !warnedNoMemory_) {
    printDiagnostic("brindel: no memory for the window's ", target.width, "x", target.height,
                    " pixels; drawing ", image_.width(), "x", image_.height(),
                    " of them at the top left while memory is short");
    warnedNoMemory_ = true;
  }
}

void FrameLoop::paint(Box* box) {
  const Rect window = Rect::at({}, logicalSize_);
  fitImage(window);
  damage_ = damageTracker_.collect(box, window);
  // The platform may still be reading the frame before from the pixels about to be painted.
  if (frameStorage_ != nullptr && !damage_.empty()) frameStorage_->waitUntilWritable();
  Canvas canvas(image_, devicePixelRatio_, *drawingCache_);
  for (const Rect& area : damage_) {
    canvas.save();
    canvas.clip(area);
    // Beneath an opaque surface (the page's own background) white would never show.
    if (box == nullptr || !box->paintsOpaquely(area)) canvas.fill(colors::white);
    if (box != nullptr) box->paintTree(canvas);
    if (flashRepaints_) canvas.fill(Color{0x40FF00FF});
    canvas.restore();
  }
}

}  // namespace brindel
