#include <brindel/buttons.hpp>
#include <brindel/icons.hpp>
#include <brindel/theme.hpp>
#include <brindel/tooltip.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

DescriptionPtr FloatingActionButton::build(Context& context) const {
  const Theme& theme = Theme::of(context);
  auto iconStyle = std::make_shared<const IconStyle>(IconStyle{theme.colors.onSecondary, 24});
  DescriptionPtr face =
      make<Sized>({.width = diameter,
                   .height = diameter,
                   .child = make<Surface>(
                       {.color = theme.colors.secondary,
                        .shape = Shape::circle(),
                        .elevation = elevation,
                        .child = make<Centre>(provide(std::move(iconStyle), options_.child))})});
  // A press counts only when released over the button.
  DescriptionPtr button =
      make<PointerArea>({.onRelease =
                             [onPressed = options_.onPressed](PointerArea::Release where) {
                               if (where == PointerArea::Release::inside && onPressed) onPressed();
                             },
                         .child = std::move(face)});
  if (options_.tooltip.empty()) return button;
  return make<Tooltip>({.message = options_.tooltip, .child = std::move(button)});
}

}  // namespace brindel
