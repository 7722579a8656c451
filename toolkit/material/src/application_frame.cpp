#include <brindel/application_frame.hpp>
#include <brindel/widgets.hpp>

namespace brindel {

namespace {

const std::shared_ptr<const Locale> fallbackLocale =
    std::make_shared<const Locale>(Locale{"en", "US"});

}  // namespace

const Locale& Locale::of(Context& context) {
  const Locale* provided = context.find<Locale>();
  return provided != nullptr ? *provided : *fallbackLocale;
}

DescriptionPtr ApplicationFrame::build(Context& context) const {
  // The title is the window's caption, which only the host can show.
  context.setWindowTitle(options_.title);
  std::shared_ptr<const Theme> theme =
      options_.theme ? options_.theme : Theme::fromSwatch(swatches::blue);
  // Without a locale override, the first supported locale is the one in effect.
  const bool hasLocales = options_.supportedLocales && !options_.supportedLocales->empty();
  std::shared_ptr<const Locale> locale =
      hasLocales ? std::shared_ptr<const Locale>(options_.supportedLocales,
                                                 &options_.supportedLocales->front())
                 : fallbackLocale;
  auto bodyStyle = std::make_shared<const TextStyle>(theme->textStyles.bodyMedium);
  return provide(
      std::move(theme),
      provide(std::move(locale), provide(std::move(bodyStyle), make<Overlay>(options_.home))));
}

}  // namespace brindel
