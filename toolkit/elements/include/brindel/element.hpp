#pragma once

#include <brindel/description.hpp>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace brindel {

class BuildOwner;
class ProvideElement;

// A description placed in the tree. Elements persist across builds: a new description of the
// same type (and key) updates the element in place, so state and boxes survive.
class Element : public Context {
 public:
  Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  virtual ~Element();

  const Description& description() const { return *description_; }
  Element* parent() const { return parent_; }
  int depth() const { return depth_; }
  // The box this element puts under its nearest box-making ancestor (its own, or its child's).
  virtual Box* box() const = 0;
  virtual void visitChildren(const std::function<void(Element&)>& visit) const = 0;

  void mount(BuildOwner& owner, Element* parent, DescriptionPtr description);
  void update(DescriptionPtr next);
  void unmount();
  void markNeedsBuild();
  void rebuildIfDirty();

  // Context
  TextEngine& text() override;
  Timers& timers() override;
  Animations& animations() override;
  Rect globalBounds() const override;

 protected:
  virtual void onMount() = 0;
  virtual void onUpdate(const DescriptionPtr& previous) = 0;
  virtual void onUnmount() {}
  virtual void performRebuild() {}
  // Builds now, whether or not a build was scheduled; a scheduled one then finds nothing to do.
  void rebuild() {
    dirty_ = false;
    performRebuild();
  }
  // A box below changed identity; box-making elements re-collect their children's boxes.
  virtual void childBoxChanged();
  // The nearest element at or above this one that provides a value to those below it.
  virtual ProvideElement* providerForChildren() const { return nearestProvider_; }

  // The one reconciliation step: keeps, updates, replaces or removes `child` for `next`.
  std::unique_ptr<Element> updateChild(std::unique_ptr<Element> child, const DescriptionPtr& next);
  void updateChildren(std::vector<std::unique_ptr<Element>>& children,
                      std::span<const DescriptionPtr> next);
  void updateUnkeyedChildren(std::vector<std::unique_ptr<Element>>& children,
                             std::span<const DescriptionPtr> next);
  const DescriptionPtr& descriptionPtr() const { return description_; }
  BuildOwner& owner() const { return *owner_; }

 private:
  const void* findProvided(std::type_index type) override;

  BuildOwner* owner_ = nullptr;
  Element* parent_ = nullptr;
  int depth_ = 0;
  bool dirty_ = false;
  bool mounted_ = false;
  DescriptionPtr description_;
  // Lookups climb from provider to provider, passing over the many elements between them.
  ProvideElement* nearestProvider_ = nullptr;
  std::vector<ProvideElement*> dependencies_;
  friend class ProvideElement;
};

}  // namespace brindel
