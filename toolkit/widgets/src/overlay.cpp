/*
 * Keeps a keyed, ordered list of descriptions that are layered in a Stack after the overlay's own
 * child, and lets code below the overlay reach that list through the context. OverlayState holds
 * the list and, on each build, provides a handle pointing back at itself, which Overlay::of looks
 * up. Showing an existing key replaces that entry where it is; hiding removes by key and may
 * happen mid-build.
 */
#include <algorithm>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

struct OverlayHandle {
  Overlay::Entries* entries;
  // The defaulted equality compares only the entries pointer, so each build's fresh handle equals
  // the last one.
  friend bool operator==(const OverlayHandle&, const OverlayHandle&) = default;
};

class OverlayState final : public State, public Overlay::Entries {
 public:
  void show(const std::string& key, DescriptionPtr entry) override {
    changeState([&] {
      auto found = std::find_if(entries_.begin(), entries_.end(),
                                [&](const auto& e) { return e.first == key; });
      if (found != entries_.end()) {
        // Replacing in place keeps the entry's layer position rather than moving it to the top.
        found->second = std::move(entry);
      } else {
        entries_.emplace_back(key, std::move(entry));
      }
    });
  }
  // Also called by entries' owners as they leave the tree, which happens during a build.
  void hide(const std::string& key) override {
    changeStateWhileBuilding(
        [&] { std::erase_if(entries_, [&](const auto& e) { return e.first == key; }); });
  }

  DescriptionPtr build(Context&) override {
    DescriptionList layers{description<Overlay>().child()};
    for (const auto& [key, entry] : entries_) layers.push_back(entry);
    return provide(std::make_shared<const OverlayHandle>(OverlayHandle{this}),
                   make<Stack>(std::move(layers)));
  }

 private:
  std::vector<std::pair<std::string, DescriptionPtr>> entries_;
};

}  // namespace

std::unique_ptr<State> Overlay::createState() const { return std::make_unique<OverlayState>(); }

Overlay::Entries& Overlay::of(Context& context) {
  const OverlayHandle* handle = context.find<OverlayHandle>();
  if (handle == nullptr) {
    failProgrammingError("no Overlay above this place; put the content under an application frame");
  }
  return *handle->entries;
}

}  // namespace brindel
