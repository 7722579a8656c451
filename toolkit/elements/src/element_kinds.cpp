/*
 * Creates the elements behind composed, stateful and box descriptions, and ties State objects to
 * their elements. Composed and stateful elements share one child made by a build: they rebuild on
 * mount and on update, and tell the element above when the child's box changed. A stateful element
 * keeps one State across updates and disposes of it on unmount. A box element owns a box,
 * reconciles its children against the description's list, and keeps the box's child list in step
 * with the children's boxes.
 */
#include <brindel/box.hpp>
#include <brindel/build_owner.hpp>
#include <brindel/element.hpp>
#include <string>

namespace brindel {

namespace {

// Shared by the composed and the stateful kinds: one child, made by a build.
class BuildingElement : public Element {
 public:
  Box* box() const override { return child_ ? child_->box() : nullptr; }
  void visitChildren(const std::function<void(Element&)>& visit) const override {
    if (child_) visit(*child_);
  }

 protected:
  virtual DescriptionPtr build() = 0;

  // The new child may be another element with another box, or none; only then does the box element
  // above need its child list redone.
  void performRebuild() override {
    Box* before = box();
    child_ = updateChild(std::move(child_), build());
    if (box() != before) childBoxChanged();
  }

 private:
  std::unique_ptr<Element> child_;
};

// Rebuilds on every update, because updateChild calls update only when the description object
// itself changed.
class ComposedElement final : public BuildingElement {
 protected:
  DescriptionPtr build() override {
    return static_cast<const ComposedDescription&>(description()).build(*this);
  }
  void onMount() override { rebuild(); }
  void onUpdate(const DescriptionPtr&) override { rebuild(); }
};

}  // namespace

class StatefulElement final : public BuildingElement {
 public:
  bool treeIsBuilding() const { return owner().isBuilding(); }

 protected:
  DescriptionPtr build() override { return state_->build(*this); }

  // element_ is set before initState so that the state can reach its context; the first build
  // follows initState, so it sees the initialised state.
  void onMount() override {
    state_ = static_cast<const StatefulDescription&>(description()).createState();
    state_->element_ = this;
    state_->initState();
    rebuild();
  }
  void onUpdate(const DescriptionPtr&) override {
    state_->descriptionChanged();
    rebuild();
  }
  // Clearing element_ after dispose makes later changes fail in checkChangeAllowed.
  void onUnmount() override {
    state_->dispose();
    state_->element_ = nullptr;
  }

 private:
  std::unique_ptr<State> state_;
};

namespace {

class BoxElement final : public Element {
 public:
  Box* box() const override { return box_.get(); }
  void visitChildren(const std::function<void(Element&)>& visit) const override {
    for (const auto& child : children_) visit(*child);
  }

 protected:
  const BoxDescription& boxDescription() const {
    return static_cast<const BoxDescription&>(description());
  }
  // The box must exist before the children are reconciled: their mounts call childBoxChanged here,
  // which writes into box_.
  void onMount() override {
    box_ = boxDescription().createBox(*this);
    updateChildren(children_, boxDescription().children());
    // Runs after the whole list is reconciled, because removing or reordering children calls
    // nothing from below.
    childBoxChanged();
  }
  void onUpdate(const DescriptionPtr&) override {
    boxDescription().updateBox(*box_, *this);
    updateChildren(children_, boxDescription().children());
    childBoxChanged();
  }
  // A value the description read through the context changed.
  void performRebuild() override { boxDescription().updateBox(*box_, *this); }
  void onUnmount() override {
    // Children were unmounted first; their boxes are gone with them from here on.
    box_->setChildren({});
  }
  // Returns early when nothing changed, so the call each child makes during reconciliation usually
  // allocates nothing.
  void childBoxChanged() override {
    if (sameBoxesAsBefore()) return;
    std::vector<Box*> boxes;
    boxes.reserve(children_.size());
    // Called from below while children are being reconciled, when some slots are empty.
    for (const auto& child : children_) {
      if (Box* b = child ? child->box() : nullptr) boxes.push_back(b);
    }
    box_->setChildren(std::move(boxes));
  }

 private:
  // Mostly the children keep their boxes; finding that out needs no new list.
  bool sameBoxesAsBefore() const {
    // Children A, B (no box), C against box children [a, c]: B is skipped, a and c match in order,
    // and i ends at 2, the size, so the result is true. Without C, i ends at 1 and the result is
    // false.
    const std::vector<Box*>& current = box_->children();
    std::size_t i = 0;
    for (const auto& child : children_) {
      Box* b = child ? child->box() : nullptr;
      if (b == nullptr) continue;
      if (i == current.size() || current[i] != b) return false;
      ++i;
    }
    return i == current.size();
  }

  std::unique_ptr<Box> box_;
  std::vector<std::unique_ptr<Element>> children_;
};

}  // namespace

std::unique_ptr<Element> ComposedDescription::createElement() const {
  return std::make_unique<ComposedElement>();
}

std::unique_ptr<Element> StatefulDescription::createElement() const {
  return std::make_unique<StatefulElement>();
}

std::unique_ptr<Element> BoxDescription::createElement() const {
  return std::make_unique<BoxElement>();
}

Context& State::context() const { return *element_; }

const Description& State::currentDescription() const { return element_->description(); }

// Aborts for changes to a state whose element has been unmounted, and for changes made while the
// owner is building.
void State::checkChangeAllowed(std::string_view caller) const {
  if (element_ == nullptr) {
    failProgrammingError(std::string(caller) +
                         " was called on a state object whose element has left the tree; keep "
                         "its timers and tickers as members and drop its callbacks in dispose()");
  }
  // In this file, only StatefulElement::onMount sets element_, so the cast holds.
  if (static_cast<StatefulElement*>(element_)->treeIsBuilding()) {
    failProgrammingError(std::string(caller) +
                         " was called while the tree was being built; move the change into an "
                         "event handler or a timer");
  }
}

// Element::markNeedsBuild ignores repeat marks and unmounted elements, so several calls before a
// frame schedule one build.
void State::markNeedsBuild() { element_->markNeedsBuild(); }

}  // namespace brindel
