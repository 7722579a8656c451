/*
 * Builds a counter screen and hands it to start. MyApp describes an ApplicationFrame whose home is
 * MyHomePage, and that page's state builds a page with a title bar, a centred column holding the
 * shared label and the count, and a floating button bound to _incrementCounter. The label, the
 * icon, the locale list and the home page description are made once at namespace scope and reused
 * by every build. The title bar, the count text and the button are made anew each time build runs.
 */
#include <brindel/material.hpp>
#include <brindel/start.hpp>
#include <cstdint>
#include <memory>
#include <string>

using namespace brindel;

namespace {

// Two's-complement wrap, written so that it is defined: past the largest count comes the smallest.
constexpr std::int64_t plusOne(std::int64_t count) {
  // Unsigned addition wraps modulo 2^64 and the conversion back is modular, so INT64_MAX, which is
  // 2^63 - 1, becomes 2^63 and then INT64_MIN.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(count) + 1u);
}
static_assert(plusOne(0) == 1);
static_assert(plusOne(INT64_MAX) == INT64_MIN);

class MyHomePage final : public StatefulDescription {
 public:
  explicit MyHomePage(std::string title) : title(std::move(title)) {}
  const std::string title;

  std::unique_ptr<State> createState() const override;
};

const DescriptionPtr label = make<Text>("You have pushed the button this many times:");
const DescriptionPtr addIcon = make<Icon>(icons::add);

class MyHomePageState final : public State {
 public:
  DescriptionPtr build(Context& context) override {
    const MyHomePage& page = description<MyHomePage>();
    auto bar = make<TopAppBar>({.title = make<Text>(page.title)});
    const std::string countText = std::to_string(_count);
    const TextStyle& headline = Theme::of(context).textStyles.headlineMedium;
    auto count = make<Text>(countText, headline);
    auto body = make<Centre>(make<Column>({
        .mainAxisAlignment = AxisAlignment::centre,
        .children = {label, count},
    }));
    auto button = make<FloatingActionButton>({
        .tooltip = "Increment",
        .onPressed = bind(&MyHomePageState::_incrementCounter),
        .child = addIcon,
    });
    return make<Page>({.topAppBar = bar, .body = body, .floatingActionButton = button});
  }

 private:
  void _incrementCounter() {
    // The increment runs inside the closure given to changeState, not before the call.
    changeState([this] { _count = plusOne(_count); });
  }

  std::int64_t _count = 0;
};

std::unique_ptr<State> MyHomePage::createState() const {
  return std::make_unique<MyHomePageState>();
}

const auto supportedLocales = std::make_shared<const LocaleList>(LocaleList{{"en", "US"}});
const DescriptionPtr myHomePage = make<MyHomePage>("Brindel Demo Home Page");

class MyApp final : public ComposedDescription {
 public:
  DescriptionPtr build(Context&) const override {
    return make<ApplicationFrame>({
        .title = "Brindel Demo",
        .theme = Theme::fromSwatch(swatches::blue),
        .supportedLocales = supportedLocales,
        .home = myHomePage,
    });
  }
};

const DescriptionPtr myApp = make<MyApp>();

}  // namespace

int main() {
  start(myApp);
  return 0;
}
