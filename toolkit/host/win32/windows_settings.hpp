#pragma once

#include <cstdint>
#include <optional>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// What Windows says of the settings the toolkit follows, as the system hands them over and
// before any meaning is given to them: plain values, so that what they mean is tested on every
// platform (Wine cannot turn high contrast on). Unset where the system would not answer or the
// registry holds no value.
struct WindowsSettings {
  // SPI_GETCLIENTAREAANIMATION: FALSE where the user turned "Show animations in Windows" off.
  std::optional<bool> clientAreaAnimation{};
  // SPI_GETHIGHCONTRAST's HCF_HIGHCONTRASTON.
  std::optional<bool> highContrastOn{};
  // GetSysColor's COLORREFs (0x00BBGGRR), which high contrast sets to its theme's colours.
  struct Colors {
    std::uint32_t window = 0;
    std::uint32_t windowText = 0;
    std::uint32_t highlight = 0;
    std::uint32_t highlightText = 0;
    std::uint32_t buttonFace = 0;
    std::uint32_t buttonText = 0;
  } colors{};
  // HKCU\Software\Microsoft\Accessibility's TextScaleFactor: "Make text bigger", in percent.
  std::optional<std::uint32_t> textScaleFactor{};
  // HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize's AppsUseLightTheme: 0 where
  // the user chose the dark mode for applications.
  std::optional<std::uint32_t> appsUseLightTheme{};
  // GetDoubleClickTime() and SPI_GETMOUSEHOVERTIME, in milliseconds.
  std::optional<std::uint32_t> doubleClickTime{};
  std::optional<std::uint32_t> mouseHoverTime{};
};

// What `settings` say of the user's preferences. A value outside what Windows' own settings can
// set (a registry edited by hand) says nothing.
PreferenceReading preferencesIn(const WindowsSettings& settings);

}  // namespace brindel::sdl
