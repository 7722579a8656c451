#pragma once

#include <brindel/description.hpp>
#include <brindel/theme.hpp>
#include <memory>
#include <string>
#include <vector>

namespace brindel {

struct Locale {
  std::string languageCode;
  std::string countryCode;

  // The locale in effect at `context`.
  static const Locale& of(Context& context);
  friend bool operator==(const Locale&, const Locale&) = default;
};

using LocaleList = std::vector<Locale>;

// Which of an application's themes is in effect.
enum class ThemeMode {
  system,  // the dark one where the desktop prefers dark and the application has one
  light,
  dark,
};

// The root of a Material application: declares the window's title, provides the theme, the
// locale and the default text style to everything below, and shows the home screen with an
// overlay above it. The theme follows the desktop: its high-contrast variant (or, where the
// desktop gives them, the system's own colours) for a user who asked for high contrast, and
// every text style scaled by the user's text scale.
class ApplicationFrame final : public ComposedDescription {
 public:
  struct Options {
    std::string title{};
    std::shared_ptr<const Theme> theme{};
    std::shared_ptr<const Theme> darkTheme{};
    ThemeMode themeMode = ThemeMode::system;
    std::shared_ptr<const LocaleList> supportedLocales{};
    DescriptionPtr home{};
  };
  explicit ApplicationFrame(Options options) : options_(std::move(options)) {}
  const Options& options() const { return options_; }
  DescriptionPtr build(Context& context) const override;

 private:
  Options options_;
};

}  // namespace brindel
