#include <algorithm>
#include <brindel/build_owner.hpp>
#include <brindel/element.hpp>
#include <brindel/window_title.hpp>

namespace brindel {

BuildOwner::BuildOwner(DescriptionPtr root, std::shared_ptr<TextEngine> text, const Clock& clock)
    : text_(std::move(text)), timers_(clock) {
  root_ = root->createElement();
  building_ = true;
  root_->mount(*this, nullptr, std::move(root));
  building_ = false;
}

BuildOwner::~BuildOwner() {
  if (root_) root_->unmount();
}

const std::string& BuildOwner::title() const {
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

void BuildOwner::updateRoot(DescriptionPtr next) {
  building_ = true;
  root_->update(std::move(next));
  building_ = false;
}

void BuildOwner::scheduleBuild(Element& element) { dirty_.push_back(&element); }

void BuildOwner::forget(Element& element) { std::erase(dirty_, &element); }

void BuildOwner::buildDirty() {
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

}  // namespace brindel
