#pragma once

#include <brindel/box.hpp>
#include <brindel/description.hpp>
#include <brindel/image.hpp>
#include <brindel/input.hpp>
#include <brindel/text.hpp>
#include <brindel/timers.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brindel {

class Element;

// Everything between a host and the application's descriptions: the element tree, dirty
// tracking, timers, pointer routing and the frame pipeline (build, layout, paint). A host owns
// one, feeds it input and time, and shows the images it renders.
class Scene {
 public:
  Scene(DescriptionPtr root, std::unique_ptr<TextEngine> text, const Clock& clock, Size logicalSize,
        double devicePixelRatio);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Host side.
  void resize(Size logicalSize, double devicePixelRatio);
  void dispatch(const PointerEvent& event);
  void dispatch(const KeyEvent& event);
  // How long the host may sleep waiting for input: zero when a frame is wanted now, a frame
  // interval while animating, until the next timer, or (nullopt) until input arrives.
  std::optional<Milliseconds> sleepLimit() const;
  bool animating() const { return animations_.active(); }
  // The pointer's look where it is now.
  Cursor cursor() const { return pointers_.cursor().value_or(Cursor::arrow); }
  void fireDueTimers() { timers_.fireDue(); }
  std::optional<Milliseconds> untilNextTimer() const { return timers_.untilNext(); }
  bool needsFrame() const { return needsFrame_; }
  // Builds what is dirty, lays out and paints; the image is logical size x device pixel ratio.
  const Image& renderFrame();
  const Image& lastFrame() const { return image_; }
  // The window rectangles (logical px) the last frame painted; the rest is as before.
  const std::vector<Rect>& lastDamage() const { return damage_; }
  // The title the tree declares for the window (a WindowTitle above its first fork), or "".
  const std::string& title() const;
  Size logicalSize() const { return logicalSize_; }
  double devicePixelRatio() const { return devicePixelRatio_; }
  Element& root() const { return *root_; }

  // Element side.
  void scheduleBuild(Element& element);
  void forget(Element& element);
  bool isBuilding() const { return building_; }
  TextEngine& text() { return *text_; }
  Timers& timers() { return timers_; }
  Animations& animations() { return animations_; }

 private:
  void buildDirty();

  // Declared first so that they outlive the element tree and its boxes.
  std::unique_ptr<TextEngine> text_;
  Timers timers_;
  Animations animations_;
  PointerRouter pointers_;
  FocusRouter focus_;
  DamageTracker damageTracker_;
  DrawingCache drawingCache_;

  Size logicalSize_;
  double devicePixelRatio_;
  Image image_;
  std::vector<Element*> dirty_;
  bool building_ = false;
  bool warnedTooLarge_ = false;
  bool flashRepaints_ = false;
  std::vector<Rect> damage_;
  bool needsFrame_ = true;
  std::unique_ptr<Element> root_;
};

}  // namespace brindel
