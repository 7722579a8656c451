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

// The root of a Material application: declares the window's title, provides the theme, the
// locale and the default text style to everything below, and shows the home screen with an
// overlay above it.
class ApplicationFrame final : public ComposedDescription {
 public:
  struct Options {
    std::string title{};
    std::shared_ptr<const Theme> theme{};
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
