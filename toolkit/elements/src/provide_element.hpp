#pragma once

#include <brindel/element.hpp>
#include <set>

namespace brindel {

// Holds a provided value and remembers who looked it up, to rebuild them when it changes.
class ProvideElement final : public Element {
 public:
  const Provide& provide() const { return static_cast<const Provide&>(description()); }
  Box* box() const override { return child_ ? child_->box() : nullptr; }
  void visitChildren(const std::function<void(Element&)>& visit) const override {
    if (child_) visit(*child_);
  }
  void addDependent(Element& e) { dependents_.insert(&e); }
  ProvideElement* providerForChildren() const override { return const_cast<ProvideElement*>(this); }
  void removeDependent(Element& e) { dependents_.erase(&e); }

 protected:
  void onMount() override { child_ = updateChild(nullptr, provide().child()); }
  void onUpdate(const DescriptionPtr& previous) override;
  void onUnmount() override;

 private:
  std::unique_ptr<Element> child_;
  std::set<Element*> dependents_;
};

}  // namespace brindel
