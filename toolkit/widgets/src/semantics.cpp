#include <brindel/box.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

// Lays out, paints and hit-tests as its child does; only screen readers see it.
class SemanticsBox final : public ArrangingBox {
 public:
  SemanticsAnnotation annotation;
  std::function<void()> onActivate;

  std::optional<SemanticsAnnotation> semantics() const override { return annotation; }
  void performSemanticsAction(SemanticsAction action) override {
    if (action != SemanticsAction::activate || !onActivate) return;
    // A copy: the handler may change this box, and nothing of it is touched after the call.
    const std::function<void()> handler = onActivate;
    handler();
  }
};

}  // namespace

std::unique_ptr<Box> Semantics::createBox(Context& context) const {
  return updatedBox<SemanticsBox>(context);
}

void Semantics::updateBox(Box& box, Context&) const {
  auto& semantics = static_cast<SemanticsBox&>(box);
  semantics.annotation = {
      .role = options_.role,
      .name = options_.name,
      .value = options_.value,
      .headingLevel = options_.headingLevel,
      .liveRegion = options_.liveRegion,
      .enabled = options_.enabled,
      .actions =
          options_.onActivate ? SemanticsActions{SemanticsAction::activate} : SemanticsActions{},
      .descendants = options_.descendants,
  };
  semantics.onActivate = options_.onActivate;
}

}  // namespace brindel
