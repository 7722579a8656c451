/*
 * Text picks its own style, else the nearest TextStyle in the context, else a default, and
 * describes a Paragraph whose box gets the context's text engine. ParagraphBox stores text, style
 * and alignment, lays them out through the engine and caches the result by maximum width. Setting
 * unchanged values does nothing, so a rebuild with the same text costs no relayout.
 */
#include <brindel/box.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

class ParagraphBox final : public Box {
 public:
  explicit ParagraphBox(TextEngine& engine) : engine_(engine) {}

  // Only screen readers see it, and they look at every frame's boxes afresh.
  LiveRegion liveRegion = LiveRegion::polite;

  void set(const std::string& text, const TextStyle& style, TextAlign align) {
    if (text == text_ && style == style_ && align == align_) return;
    text_ = text;
    style_ = style;
    align_ = align;
    // Without this reset, new text laid out at the same width would keep showing the old layout.
    laidOutFor_.reset();
    markNeedsLayout();
  }

 protected:
  Size performLayout(const Constraints& constraints) override {
    // The same text at the same width wraps the same way: keep the last result.
    if (laidOutFor_ != constraints.maxWidth) {
      layout_ = engine_.layout(text_, style_, constraints.maxWidth, align_);
      laidOutFor_ = constraints.maxWidth;
    }
    return layout_.size;
  }
  void paint(Canvas& canvas) const override { engine_.paint(canvas, layout_, {}); }
  bool hitsSelf(Offset) const override { return true; }
  std::optional<SemanticsAnnotation> semantics() const override {
    return SemanticsAnnotation{
        .role = SemanticsRole::text, .name = text_, .liveRegion = liveRegion};
  }

 private:
  TextEngine& engine_;
  std::string text_;
  TextStyle style_;
  TextAlign align_ = TextAlign::start;
  // Empty before the first layout and after each change, so the next layout always calls the
  // engine.
  std::optional<double> laidOutFor_;
  TextLayout layout_;
};

}  // namespace

DescriptionPtr Text::build(Context& context) const {
  if (style_) return make<Paragraph>(text_, *style_, align_, liveRegion_);
  const TextStyle* inherited = context.find<TextStyle>();
  return make<Paragraph>(text_, inherited != nullptr ? *inherited : TextStyle{}, align_,
                         liveRegion_);
}

std::unique_ptr<Box> Paragraph::createBox(Context& context) const {
  return updatedBox<ParagraphBox>(context, context.text());
}

void Paragraph::updateBox(Box& box, Context&) const {
  auto& paragraph = static_cast<ParagraphBox&>(box);
  paragraph.set(text_, style_, align_);
  paragraph.liveRegion = liveRegion_;
}

}  // namespace brindel
