#include <algorithm>
#include <brindel/box.hpp>
#include <brindel/build_owner.hpp>
#include <brindel/element.hpp>
#include <iterator>
#include <map>
#include <utility>

#include "provide_element.hpp"

namespace brindel {

namespace {

bool canUpdate(const Description& current, const Description& next) {
  return typeid(current) == typeid(next) && current.key() == next.key();
}

}  // namespace

Element::~Element() = default;

void Element::mount(BuildOwner& owner, Element* parent, DescriptionPtr description) {
  owner_ = &owner;
  parent_ = parent;
  depth_ = parent == nullptr ? 0 : parent->depth_ + 1;
  nearestProvider_ = parent == nullptr ? nullptr : parent->providerForChildren();
  description_ = std::move(description);
  mounted_ = true;
  onMount();
}

void Element::update(DescriptionPtr next) {
  DescriptionPtr previous = std::exchange(description_, std::move(next));
  onUpdate(previous);
}

void Element::unmount() {
  visitChildren([](Element& child) { child.unmount(); });
  onUnmount();
  for (ProvideElement* provider : dependencies_) provider->removeDependent(*this);
  dependencies_.clear();
  owner_->forget(*this);
  mounted_ = false;
}

void Element::markNeedsBuild() {
  if (dirty_ || !mounted_) return;
  dirty_ = true;
  owner_->scheduleBuild(*this);
}

void Element::rebuildIfDirty() {
  if (dirty_ && mounted_) rebuild();
}

void Element::childBoxChanged() {
  if (parent_ != nullptr) parent_->childBoxChanged();
}

std::unique_ptr<Element> Element::updateChild(std::unique_ptr<Element> child,
                                              const DescriptionPtr& next) {
  // Nothing wanted here any more: remove the old element.
  if (!next) {
    if (child) child->unmount();
    return nullptr;
  }
  if (child) {
    // The very same description: nothing below can have changed, so skip it entirely.
    if (child->description_ == next) return child;
    // Same type and key: keep the element (and its state and box), give it the new description.
    if (canUpdate(*child->description_, *next)) {
      child->update(next);
      return child;
    }
    // Different type or key: the old element goes and a new one takes its place.
    child->unmount();
  }
  std::unique_ptr<Element> created = next->createElement();
  created->mount(*owner_, this, next);
  return created;
}

void Element::updateChildren(std::vector<std::unique_ptr<Element>>& children,
                             std::span<const DescriptionPtr> next) {
  // An empty place in a list stands for nothing there: the list is reconciled without it.
  if (std::find(next.begin(), next.end(), nullptr) != next.end()) {
    std::vector<DescriptionPtr> present;
    std::copy_if(next.begin(), next.end(), std::back_inserter(present),
                 [](const DescriptionPtr& d) { return d != nullptr; });
    return updateChildren(children, present);
  }
  auto hasKey = [](const Description& d) { return !d.key().empty(); };
  const bool keys = std::any_of(children.begin(), children.end(),
                                [&](auto& c) { return hasKey(*c->description_); }) ||
                    std::any_of(next.begin(), next.end(), [&](auto& d) { return hasKey(*d); });
  if (!keys) return updateUnkeyedChildren(children, next);
  std::map<std::string, std::unique_ptr<Element>> keyed;
  std::vector<std::unique_ptr<Element>> unkeyed;
  for (auto& child : children) {
    if (child->description_->key().empty()) {
      unkeyed.push_back(std::move(child));
    } else {
      keyed.emplace(child->description_->key(), std::move(child));
    }
  }
  std::vector<std::unique_ptr<Element>> result;
  result.reserve(next.size());
  std::size_t nextUnkeyed = 0;
  for (const DescriptionPtr& description : next) {
    std::unique_ptr<Element> old;
    if (!description->key().empty()) {
      // Keyed: the old child with the same key, wherever it stood.
      if (auto found = keyed.find(description->key()); found != keyed.end()) {
        old = std::move(found->second);
        keyed.erase(found);
      }
    } else if (nextUnkeyed < unkeyed.size()) {
      // Unkeyed: the next unkeyed old child, in order.
      old = std::move(unkeyed[nextUnkeyed++]);
    }
    result.push_back(updateChild(std::move(old), description));
  }
  // Old children that found no place are removed.
  for (auto& [key, old] : keyed) old->unmount();
  for (std::size_t i = nextUnkeyed; i < unkeyed.size(); ++i) unkeyed[i]->unmount();
  children = std::move(result);
}

// No keys on either side, as in most lists: old and new pair up in order, in place.
void Element::updateUnkeyedChildren(std::vector<std::unique_ptr<Element>>& children,
                                    std::span<const DescriptionPtr> next) {
  const std::size_t paired = std::min(children.size(), next.size());
  for (std::size_t i = 0; i < paired; ++i)
    children[i] = updateChild(std::move(children[i]), next[i]);
  // Old children beyond the new list are removed; new ones beyond the old list are made.
  for (std::size_t i = paired; i < children.size(); ++i) children[i]->unmount();
  children.resize(paired);
  for (std::size_t i = paired; i < next.size(); ++i)
    children.push_back(updateChild(nullptr, next[i]));
}

const void* Element::findProvided(std::type_index type) {
  for (ProvideElement* provider = nearestProvider_; provider != nullptr;
       provider = provider->nearestProvider_) {
    if (provider->provide().type() != type) continue;
    if (std::find(dependencies_.begin(), dependencies_.end(), provider) == dependencies_.end()) {
      provider->addDependent(*this);
      dependencies_.push_back(provider);
    }
    return provider->provide().value();
  }
  return nullptr;
}

TextEngine& Element::text() { return owner_->text(); }
Timers& Element::timers() { return owner_->timers(); }
Animations& Element::animations() { return owner_->animations(); }

Rect Element::globalBounds() const {
  const Box* b = box();
  return b == nullptr ? Rect{} : b->globalBounds();
}

void ProvideElement::onUpdate(const DescriptionPtr& previous) {
  if (!provide().sameValueAs(static_cast<const Provide&>(*previous))) {
    for (Element* dependent : dependents_) dependent->markNeedsBuild();
  }
  Box* before = box();
  child_ = updateChild(std::move(child_), provide().child());
  if (box() != before) childBoxChanged();
}

void ProvideElement::onUnmount() {
  for (Element* dependent : dependents_) {
    std::erase(dependent->dependencies_, this);
  }
  dependents_.clear();
}

std::unique_ptr<Element> Provide::createElement() const {
  return std::make_unique<ProvideElement>();
}

}  // namespace brindel
