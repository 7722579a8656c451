#include <brindel/box.hpp>
#include <brindel/page.hpp>
#include <brindel/theme.hpp>
#include <brindel/widgets.hpp>
#include <utility>

namespace brindel {

namespace {

constexpr double buttonMargin = 16;
constexpr double barElevation = 4;
constexpr double titleInset = 24;

// Children in paint order: body, bar (its shadow falls on the body), button (above both).
// Any of the three may be missing.
struct PageParts {
  bool body = false;
  bool bar = false;
  bool button = false;
  friend bool operator==(PageParts, PageParts) = default;
};

class PageLayoutBox final : public ArrangingBox {
 public:
  PageParts parts;

 protected:
  Size performLayout(const Constraints& constraints) override {
    const Size own = constraints.biggest();
    auto next = children().begin();
    Box* body = parts.body ? *next++ : nullptr;
    Box* bar = parts.bar ? *next++ : nullptr;
    Box* button = parts.button ? *next : nullptr;
    double barHeight = 0;
    if (bar != nullptr) {
      barHeight = bar->layout({own.width, own.width, 0, own.height}).height;
      place(*bar, {});
    }
    if (body != nullptr) {
      body->layout(Constraints::tight({own.width, std::max(0.0, own.height - barHeight)}));
      place(*body, {0, barHeight});
    }
    if (button != nullptr) {
      const Size s = button->layout(Constraints::loose(own));
      place(*button, {own.width - buttonMargin - s.width, own.height - buttonMargin - s.height});
    }
    return own;
  }
  // At sizes too small for the content, what does not fit is cut off, not drawn outside.
  bool clipsChildren() const override { return true; }
  // The bar is painted after the body, for its shadow, but read first: it says what the page is.
  std::vector<Box*> childrenInReadingOrder() const override {
    std::vector<Box*> order = children();
    if (parts.body && parts.bar && order.size() >= 2) std::swap(order[0], order[1]);
    return order;
  }
};

class PageLayout final : public BoxDescription {
 public:
  explicit PageLayout(const Page::Options& options)
      : parts_{options.body != nullptr, options.topAppBar != nullptr,
               options.floatingActionButton != nullptr} {
    for (const DescriptionPtr& part :
         {options.body, options.topAppBar, options.floatingActionButton}) {
      if (part) children_.push_back(part);
    }
  }
  std::unique_ptr<Box> createBox(Context& context) const override {
    return updatedBox<PageLayoutBox>(context);
  }
  void updateBox(Box& box, Context&) const override {
    box.setLayoutProperty(static_cast<PageLayoutBox&>(box).parts, parts_);
  }
  std::span<const DescriptionPtr> children() const override { return children_; }

 private:
  PageParts parts_;
  DescriptionList children_;
};

}  // namespace

DescriptionPtr Page::build(Context& context) const {
  const Theme& theme = Theme::of(context);
  return make<Surface>({.color = theme.colors.background, .child = make<PageLayout>(options_)});
}

DescriptionPtr TopAppBar::build(Context& context) const {
  const Theme& theme = Theme::of(context);
  const double textScale = DesktopPreferences::of(context).textScale;
  auto titleStyle = std::make_shared<const TextStyle>(TextStyle{
      .fontSize = 20 * textScale,
      .weight = FontWeight::medium,
      .lineHeight = 28 * textScale,
      .letterSpacing = 0.15 * textScale,
      .color = theme.colors.onPrimary,
      // A bar is one line tall: a title longer than the room is cut, and the ellipsis says so.
      .maxLines = 1,
      .overflow = TextOverflow::ellipsis,
  });
  // The title says what the screen is: to a screen reader, the first heading.
  auto heading = make<Semantics>({.role = SemanticsRole::heading,
                                  .headingLevel = 1,
                                  .descendants = SemanticsDescendants::merged,
                                  .child = provide(std::move(titleStyle), options_.title)});
  return make<Surface>(
      {.color = theme.colors.primary,
       .elevation = barElevation,
       .child = make<Sized>(
           {.height = height,
            .child = make<Padding>(EdgeInsets{titleInset, 0, titleInset, 0},
                                   make<Align>(Alignment::centreStart(), std::move(heading)))})});
}

}  // namespace brindel
