/*
 * Builds the root of a Material application. The theme is picked from the options and the
 * desktop's preferences, then replaced for high contrast and rescaled for the user's text size.
 * The locale comes from the first supported locale, else English (US). The home screen is wrapped
 * in an overlay and a window semantics node, under providers for the theme, the locale and the
 * body text style, all inside the window title.
 */
#include <brindel/application_frame.hpp>
#include <brindel/widgets.hpp>
#include <brindel/window_title.hpp>

namespace brindel {

namespace {

// Lives for the whole program; used whenever no locale is provided or supported.
const std::shared_ptr<const Locale> fallbackLocale =
    std::make_shared<const Locale>(Locale{"en", "US"});

std::shared_ptr<const Theme> declaredTheme(const ApplicationFrame::Options& options,
                                           const DesktopPreferences& desktop) {
  std::shared_ptr<const Theme> light =
      options.theme ? options.theme : Theme::fromSwatch(swatches::blue);
  const bool dark = options.themeMode == ThemeMode::dark ||
                    (options.themeMode == ThemeMode::system && desktop.prefersDark);
  // Example: with mode system, a desktop that prefers dark and no dark theme, the light theme is
  // used.
  return dark && options.darkTheme ? options.darkTheme : light;
}

// The declared theme as the user's desktop asks for it to be shown.
std::shared_ptr<const Theme> themeFor(const ApplicationFrame::Options& options,
                                      const DesktopPreferences& desktop) {
  std::shared_ptr<const Theme> theme = declaredTheme(options, desktop);
  if (desktop.highContrast) {
    // System colours replace the declared theme entirely; without them the declared theme's own
    // high-contrast variant is used.
    theme = desktop.systemColors ? Theme::fromSystemColors(*desktop.systemColors)
                                 : theme->highContrast();
  }
  // At scale 1 the shared theme is returned as is; any other scale copies it with every text style
  // scaled, e.g. 1.5 makes sizes one and a half times larger.
  if (desktop.textScale == 1) return theme;
  Theme scaled = *theme;
  scaled.textStyles = theme->textStyles.scaled(desktop.textScale);
  return std::make_shared<const Theme>(std::move(scaled));
}

}  // namespace

const Locale& Locale::of(Context& context) {
  const Locale* provided = context.find<Locale>();
  return provided != nullptr ? *provided : *fallbackLocale;
}

DescriptionPtr ApplicationFrame::build(Context& context) const {
  std::shared_ptr<const Theme> theme = themeFor(options_, DesktopPreferences::of(context));
  // Without a locale override, the first supported locale is the one in effect.
  const bool hasLocales = options_.supportedLocales && !options_.supportedLocales->empty();
  // The aliasing constructor points at the first element but shares ownership of the whole list,
  // so the locale lives as long as this pointer.
  std::shared_ptr<const Locale> locale =
      hasLocales ? std::shared_ptr<const Locale>(options_.supportedLocales,
                                                 &options_.supportedLocales->front())
                 : fallbackLocale;
  auto bodyStyle = std::make_shared<const TextStyle>(theme->textStyles.bodyMedium);
  // The title is the window's caption, which only the host shows, and names the window to
  // screen readers.
  auto window = make<Semantics>({.role = SemanticsRole::window,
                                 .name = options_.title,
                                 .child = make<Overlay>(options_.home)});
  // The body style comes from the final, already scaled theme, so the default text follows the
  // user's text scale.
  return make<WindowTitle>(
      options_.title,
      provide(std::move(theme),
              provide(std::move(locale), provide(std::move(bodyStyle), std::move(window)))));
}

}  // namespace brindel
