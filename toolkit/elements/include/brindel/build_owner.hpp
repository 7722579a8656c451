#pragma once

#include <brindel/description.hpp>
#include <brindel/text.hpp>
#include <brindel/timers.hpp>
#include <memory>
#include <string>
#include <vector>

namespace brindel {

class Element;

// The element tree and what its elements share: the text engine, timers, animations, and the
// list of elements waiting to build again. Changes mark elements dirty here; the frame loop has
// them all built once, shallowest first, before it lays out.
class BuildOwner {
 public:
  BuildOwner(DescriptionPtr root, std::shared_ptr<TextEngine> text, const Clock& clock);
  ~BuildOwner();
  BuildOwner(const BuildOwner&) = delete;
  BuildOwner& operator=(const BuildOwner&) = delete;

  Element& root() const { return *root_; }
  // Gives the root a new description of the same type; what that changes builds before the next
  // frame.
  void updateRoot(DescriptionPtr next);
  // Whether anything changed since the last build.
  bool hasDirty() const { return !dirty_.empty(); }
  void buildDirty();
  // The title the tree declares for the window (a WindowTitle above its first fork), or "".
  const std::string& title() const;

  // Element side.
  void scheduleBuild(Element& element);
  void forget(Element& element);
  bool isBuilding() const { return building_; }
  TextEngine& text() { return *text_; }
  Timers& timers() { return timers_; }
  Animations& animations() { return animations_; }
  const Timers& timers() const { return timers_; }
  const Animations& animations() const { return animations_; }

 private:
  // Declared first so that they outlive the element tree.
  std::shared_ptr<TextEngine> text_;
  Timers timers_;
  Animations animations_;

  std::vector<Element*> dirty_;
  bool building_ = false;
  std::unique_ptr<Element> root_;
};

}  // namespace brindel
