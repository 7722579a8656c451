#pragma once

#include <brindel/box.hpp>
#include <brindel/build_owner.hpp>
#include <brindel/canvas.hpp>
#include <brindel/desktop_preferences.hpp>
#include <brindel/image.hpp>
#include <brindel/input.hpp>
#include <brindel/live_region_pacer.hpp>
#include <brindel/pixel_storage.hpp>
#include <brindel/semantics.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindel {

// A rendered frame for a host to show: the image and the window rectangles (logical px) to show
// again; the rest of the window is as it was. Of those, `repainted` are the ones whose pixels
// changed; outside them the image holds what it held for the frame before, resized or not, so a
// host that keeps its own copy of the frames copies only those. `semantics` says what the
// frame changed for screen readers: nullptr while semantics are not enabled or nothing changed.
struct Frame {
  const Image& image;
  std::span<const Rect> damage;
  std::span<const Rect> repainted;
  double devicePixelRatio;
  const SemanticsUpdate* semantics = nullptr;
  // The window's title as the tree declares it in this frame. The cursor does not travel with the
  // frame: the pointer moving onto another box changes it with no frame to show (`cursor()`).
  std::string_view title = {};
};

// Everything a host drives, in the one order it drives it. Each turn of a host's loop:
//  1. sleeps until platform input arrives or `sleepLimit()` runs out (nullopt: no limit);
//  2. passes on every input queued by then (`resize`, `dispatch`, `exposed`);
//  3. asks for `frameIfDue()`, which fires the timers that are due and, when a frame is due,
//     builds what is dirty, lays out, paints and, once enabled, collects the semantics; the host
//     shows the frame's damage, then `title()` and `cursor()`, and hands the frame's semantics
//     to its bridges.
// The pacing is the toolkit's: input and timers show at once, in the next frame; while something
// animates, frames come a frame interval after the last, so a frame shown early for input does
// not bring another soon after it.
//
// The text engine and the drawing cache may be shared with other loops, which then shape,
// rasterise and blur each thing once for all of them. A host whose platform shows the window
// from memory the program may write hands that in as `frameStorage` (outliving the loop): the
// frames are painted there, each once the platform says it has read the one before.
class FrameLoop {
 public:
  FrameLoop(DescriptionPtr root, std::shared_ptr<TextEngine> text, const Clock& clock,
            Size logicalSize, double devicePixelRatio,
            std::shared_ptr<DrawingCache> drawing = std::make_shared<DrawingCache>(),
            PixelStorage* frameStorage = nullptr, DesktopPreferences preferences = {});
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // 2. Input.
  void resize(Size logicalSize, double devicePixelRatio);
  void dispatch(const PointerEvent& event);
  void dispatch(const KeyEvent& event);
  // A screen reader's request: acts on the node of the last frame's tree, if it is still there
  // and offers the action; the effects show in the next frame, as those of other input do.
  void dispatch(const SemanticsActionRequest& request);
  // The platform lost the window's pixels: the next frame covers all of it.
  void exposed() { exposed_ = true; }
  // The desktop's preferences changed: what reads them builds again for the next frame.
  void setPreferences(const DesktopPreferences& preferences);
  const DesktopPreferences& preferences() const { return *preferences_; }

  // 1. How long the host may sleep: zero when a frame is due now, until the next animation
  // frame or timer, or (nullopt) until input arrives.
  std::optional<Milliseconds> sleepLimit() const;
  // 3. The frame, when one is due.
  std::optional<Frame> frameIfDue();
  const std::string& title() const { return builds_.title(); }
  // The pointer's look where it is now.
  Cursor cursor() const { return pointers_.cursor().value_or(Cursor::arrow); }

  // Semantics cost nothing until a bridge enables them, when a screen reader is there. Enabling
  // makes a frame due at once, whose update adds the whole tree; from then on every frame ends
  // with a semantics pass. Live regions' changes are announced at the pace LiveRegionPacer sets:
  // a held change makes a frame due when it comes due, whose update carries the announcement.
  void enableSemantics();
  bool semanticsEnabled() const { return semantics_ != nullptr; }
  // The tree as of the last frame; nullptr before semantics are enabled.
  std::shared_ptr<const SemanticsTree> semanticsTree() const;

  // For tests and benchmarks, which drive the steps themselves.
  const Image& renderFrame();
  // The next frame paints all of the window, as the first one does.
  void repaintEverything() { paintedRatio_.reset(); }
  const Image& lastFrame() const { return image_; }
  // The window rectangles (logical px) the last frame painted.
  const std::vector<Rect>& lastDamage() const { return damage_; }
  // What the last frame changed for screen readers, if anything.
  const std::optional<SemanticsUpdate>& lastSemanticsUpdate() const { return semanticsUpdate_; }
  bool needsFrame() const { return resized_ || semanticsDue_ || builds_.hasDirty(); }
  bool animating() const { return builds_.animations().active(); }
  std::optional<Milliseconds> untilNextTimer() const { return builds_.timers().untilNext(); }
  Size logicalSize() const { return logicalSize_; }
  double devicePixelRatio() const { return devicePixelRatio_; }
  Element& root() const { return builds_.root(); }

 private:
  std::optional<Milliseconds> untilAnimationFrame() const;
  // Lays out when constraints or layout properties changed; returns the root's box, if any.
  Box* layOut();
  // Fits the image to the window, and notes what that leaves to be painted.
  void fitImage(Rect window);
  void paint(Box* root);
  // The window opens with focus on its first focusable box, as native windows do.
  void giveFirstFocus();
  void collectSemantics(Box* root);
  void announceLiveRegions(Milliseconds now);
  // Keyboard focus moved without a rebuild needs a semantics pass all the same.
  void noteFocusMoves(const Box* focusedBefore);

  const Clock& clock_;
  // The application's root, beneath the preferences the loop provides over it.
  DescriptionPtr application_;
  std::shared_ptr<const DesktopPreferences> preferences_;
  // Declared before the tree, which they point into, so that they outlive it.
  PointerRouter pointers_;
  FocusRouter focus_;
  DamageTracker damageTracker_;
  std::shared_ptr<DrawingCache> drawingCache_;
  PixelStorage* frameStorage_;
  std::unique_ptr<SemanticsTracker> semantics_;  // only once enabled

  Size logicalSize_;
  double devicePixelRatio_;
  Image image_;
  std::vector<Rect> damage_;
  Rect everything_;
  bool resized_ = true;
  bool exposed_ = true;
  bool semanticsDue_ = false;
  bool firstFocusGiven_ = false;
  std::optional<SemanticsUpdate> semanticsUpdate_;
  // The density the image's pixels were painted at; none before the first frame.
  std::optional<double> paintedRatio_;
  bool warnedTooLarge_ = false;
  bool warnedNoMemory_ = false;
  bool flashRepaints_;
  std::optional<Milliseconds> lastFrame_;
  BuildOwner builds_;
  LiveRegionPacer liveRegions_;
  // Pending only while a live region's change is held.
  Timer liveRegionDue_;
};

}  // namespace brindel
