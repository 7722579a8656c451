// What Windows' settings say of the user's preferences: the part of the Windows preference
// source that is plain C++, checked here on every platform, since Wine cannot turn high contrast
// on. The snapshots are what Windows 10 and 11 report for their own themes and settings.
#include "win32/windows_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brindel::sdl {
namespace {

using namespace std::chrono_literals;

// Windows' RGB macro: red in the low byte.
constexpr std::uint32_t colorref(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // Green goes in the second byte and blue in the third, so colorref(0, 120, 215) is 0xD77800.
  // This is the reverse of the 0xRRGGBB order that Color::rgb takes below.
  return red | green << 8 | blue << 16;
}

// A desktop as Windows 11 sets it up: animations on, no high contrast, text at 100% (no value
// until the user moves the slider), light applications, 500 ms double clicks, 400 ms hovers.
WindowsSettings freshDesktop() {
  // Every field is filled, so a test that overwrites one field keeps defined values in all the
  // others.
  return {.clientAreaAnimation = true,
          .highContrastOn = false,
          .colors = {.window = colorref(255, 255, 255),
                     .windowText = colorref(0, 0, 0),
                     .highlight = colorref(0, 120, 215),
                     .highlightText = colorref(255, 255, 255),
                     .buttonFace = colorref(240, 240, 240),
                     .buttonText = colorref(0, 0, 0)},
          .textScaleFactor = std::nullopt,
          .appsUseLightTheme = 1,
          .doubleClickTime = 500,
          .mouseHoverTime = 400};
}

// The colours the "High Contrast Black" theme gives the system, and "High Contrast White".
constexpr WindowsSettings::Colors highContrastBlack{.window = colorref(0, 0, 0),
                                                    .windowText = colorref(255, 255, 255),
                                                    .highlight = colorref(26, 235, 255),
                                                    .highlightText = colorref(0, 0, 0),
                                                    .buttonFace = colorref(0, 0, 0),
                                                    .buttonText = colorref(255, 255, 255)};
constexpr WindowsSettings::Colors highContrastWhite{.window = colorref(255, 255, 255),
                                                    .windowText = colorref(0, 0, 0),
                                                    .highlight = colorref(55, 0, 110),
                                                    .highlightText = colorref(255, 255, 255),
                                                    .buttonFace = colorref(255, 255, 255),
                                                    .buttonText = colorref(0, 0, 0)};

// Both the switch and the colours change, because the colours alone are not passed on while high
// contrast is off, as a later test shows.
WindowsSettings inHighContrast(const WindowsSettings::Colors& colors) {
  WindowsSettings settings = freshDesktop();
  settings.highContrastOn = true;
  settings.colors = colors;
  return settings;
}

TEST(WindowsSettings, AFreshDesktopSaysWhatItsDefaultsAre) {
  const PreferenceReading reading = preferencesIn(freshDesktop());
  // Each setting maps straight across: a hover of 400 and a double click of 500 become
  // milliseconds, light theme 1 means dark is not preferred, and the absent text scale stays
  // absent. The settings carry no long-press value, so the reading leaves that delay empty.
  EXPECT_EQ(reading, (PreferenceReading{.reduceMotion = false,
                                        .textScale = std::nullopt,
                                        .highContrast = false,
                                        .systemColors = std::nullopt,
                                        .prefersDark = false,
                                        .hoverDelay = 400ms,
                                        .longPressDelay = std::nullopt,
                                        .doubleClickTime = 500ms}));
}

TEST(WindowsSettings, HighContrastBringsTheThemesColoursRedInTheLowByte) {
  struct Case {
    std::string theme;
    WindowsSettings::Colors colors;
    SystemColors expected;
  };
  // The highlight is where the byte order shows: colorref(26, 235, 255) is stored as 0xFFEB1A and
  // must come out as 0x1AEBFF. The black and white entries read the same either way.
  const Case cases[] = {
      {"High Contrast Black",
       highContrastBlack,
       {.window = Color::rgb(0x000000),
        .windowText = Color::rgb(0xFFFFFF),
        .highlight = Color::rgb(0x1AEBFF),
        .highlightText = Color::rgb(0x000000),
        .buttonFace = Color::rgb(0x000000),
        .buttonText = Color::rgb(0xFFFFFF)}},
      {"High Contrast White",
       highContrastWhite,
       {.window = Color::rgb(0xFFFFFF),
        .windowText = Color::rgb(0x000000),
        .highlight = Color::rgb(0x37006E),
        .highlightText = Color::rgb(0xFFFFFF),
        .buttonFace = Color::rgb(0xFFFFFF),
        .buttonText = Color::rgb(0x000000)}},
  };
  for (const Case& c : cases) {
    // Labels any failure below with the theme, since both themes share the same two expectations.
    SCOPED_TRACE(c.theme);
    const PreferenceReading reading = preferencesIn(inHighContrast(c.colors));
    EXPECT_EQ(reading.highContrast, true);
    EXPECT_EQ(reading.systemColors, c.expected);
  }
}

TEST(WindowsSettings, OutsideHighContrastTheSystemsColoursAreNotPassedOn) {
  WindowsSettings settings = freshDesktop();
  // High-contrast colours with the switch off are present in the settings but must not appear in
  // the reading.
  settings.colors = highContrastBlack;
  EXPECT_EQ(preferencesIn(settings).systemColors, std::nullopt);
  // An unknown switch makes both the flag and the colours unknown, rather than false and not
  // passed on.
  settings.highContrastOn = std::nullopt;
  const PreferenceReading unknown = preferencesIn(settings);
  EXPECT_EQ(unknown.highContrast, std::nullopt);
  EXPECT_EQ(unknown.systemColors, std::nullopt);
}

TEST(WindowsSettings, AnimationsTurnedOffMeanReducedMotion) {
  struct Case {
    std::optional<bool> clientAreaAnimation;
    std::optional<bool> reduceMotion;
  };
  // Reduced motion is the inverse of the animation setting, and an unknown setting stays unknown
  // rather than becoming either answer.
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{std::nullopt, std::nullopt}}) {
    WindowsSettings settings = freshDesktop();
    settings.clientAreaAnimation = c.clientAreaAnimation;
    EXPECT_EQ(preferencesIn(settings).reduceMotion, c.reduceMotion)
        << "animations " << (c.clientAreaAnimation ? (*c.clientAreaAnimation ? "on" : "off") : "?");
  }
}

TEST(WindowsSettings, MakeTextBiggerScalesTextWithinItsSlidersRange) {
  struct Case {
    std::optional<std::uint32_t> percent;
    std::optional<double> textScale;
  };
  // The accepted range is 100 to 225 inclusive, divided by 100. Values just outside it, zero and
  // the largest uint32_t are dropped rather than clamped to the nearest end.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {100, 1.0},
      {150, 1.5},
      {225, 2.25},
      // Only a registry edited by hand holds these.
      {0, std::nullopt},
      {99, std::nullopt},
      {226, std::nullopt},
      {0xFFFFFFFF, std::nullopt},
  };
  for (const Case& c : cases) {
    WindowsSettings settings = freshDesktop();
    // Each case starts from the fresh desktop and changes only the text scale, so a failure points
    // at that one mapping.
    settings.textScaleFactor = c.percent;
    EXPECT_EQ(preferencesIn(settings).textScale, c.textScale)
        << "TextScaleFactor " << (c.percent ? std::to_string(*c.percent) : "absent");
  }
}

TEST(WindowsSettings, TheApplicationsModeSaysWhetherDarkIsPreferred) {
  struct Case {
    std::optional<std::uint32_t> appsUseLightTheme;
    std::optional<bool> prefersDark;
  };
  // AppsUseLightTheme 0 means dark is preferred, 1 means it is not, and a missing value gives no
  // preference either way.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{std::nullopt, std::nullopt}}) {
    WindowsSettings settings = freshDesktop();
    settings.appsUseLightTheme = c.appsUseLightTheme;
    EXPECT_EQ(preferencesIn(settings).prefersDark, c.prefersDark)
        << "AppsUseLightTheme "
        << (c.appsUseLightTheme ? std::to_string(*c.appsUseLightTheme) : "absent");
  }
}

TEST(WindowsSettings, PointerTimesAreTakenInMillisecondsAndZeroSaysNothing) {
  struct Case {
    std::optional<std::uint32_t> doubleClick, hover;
    std::optional<Milliseconds> doubleClickTime, hoverDelay;
  };
  // Values are taken as they are with no lower bound, even a 10 ms hover; only zero and absence
  // give nothing.
  const Case cases[] = {
      {900, 1000, 900ms, 1000ms},
      {200, 10, 200ms, 10ms},
      {0, 0, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    WindowsSettings settings = freshDesktop();
    settings.doubleClickTime = c.doubleClick;
    settings.mouseHoverTime = c.hover;
    const PreferenceReading reading = preferencesIn(settings);
    EXPECT_EQ(reading.doubleClickTime, c.doubleClickTime);
    EXPECT_EQ(reading.hoverDelay, c.hoverDelay);
  }
}

// A system that answers nothing (every call failed, no values in the registry) says nothing, and
// the defaults decide.
TEST(WindowsSettings, ASystemThatAnswersNothingSaysNothing) {
  // The readings are compared whole, so any field that gains a fallback instead of staying empty
  // fails here.
  EXPECT_EQ(preferencesIn(WindowsSettings{}), PreferenceReading{});
}

}  // namespace
}  // namespace brindel::sdl
