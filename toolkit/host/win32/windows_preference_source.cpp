// The user's preferences as Windows keeps them: system parameters, the system's colours and the
// registry, read again whenever the window hears that the desktop's settings changed.
#include <windows.h>

#include <utility>

#include "win32/win32_platform.hpp"
#include "win32/windows_settings.hpp"

namespace brindel::sdl {

namespace {

const wchar_t* const accessibilityKey = L"Software\\Microsoft\\Accessibility";
const wchar_t* const personalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::optional<bool> systemFlag(UINT action) {
  BOOL value = FALSE;
  if (!SystemParametersInfoW(action, 0, &value, 0)) return std::nullopt;
  return value != FALSE;
}

std::optional<std::uint32_t> systemNumber(UINT action) {
  UINT value = 0;
  if (!SystemParametersInfoW(action, 0, &value, 0)) return std::nullopt;
  return value;
}

std::optional<bool> highContrastOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0))
    return std::nullopt;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// A DWORD under HKEY_CURRENT_USER; none where the key or the value is missing or of another type.
std::optional<std::uint32_t> userNumber(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

WindowsSettings currentSettings() {
  return {.clientAreaAnimation = systemFlag(SPI_GETCLIENTAREAANIMATION),
          .highContrastOn = highContrastOn(),
          .colors = {.window = GetSysColor(COLOR_WINDOW),
                     .windowText = GetSysColor(COLOR_WINDOWTEXT),
                     .highlight = GetSysColor(COLOR_HIGHLIGHT),
                     .highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT),
                     .buttonFace = GetSysColor(COLOR_BTNFACE),
                     .buttonText = GetSysColor(COLOR_BTNTEXT)},
          .textScaleFactor = userNumber(accessibilityKey, L"TextScaleFactor"),
          .appsUseLightTheme = userNumber(personalizeKey, L"AppsUseLightTheme"),
          .doubleClickTime = GetDoubleClickTime(),
          .mouseHoverTime = systemNumber(SPI_GETMOUSEHOVERTIME)};
}

class WindowsPreferences final : public PreferenceSource {
 public:
  WindowsPreferences() : reading_(preferencesIn(currentSettings())) {}

  PreferenceReading reading() const override { return reading_; }

  void watchWith(EventWait& wait, std::function<void()> changed) override {
    wait_ = &wait;
    changed_ = std::move(changed);
  }

  // Windows names what changed in more than one way (a system parameter's number, a name such as
  // "ImmersiveColorSet"), and the whole reading costs a few calls: rather than sort the names,
  // everything is read again, and only a reading that differs is passed on.
  void desktopSettingsChanged() override {
    PreferenceReading now = preferencesIn(currentSettings());
    if (now == reading_) return;
    reading_ = std::move(now);
    if (!changed_) return;
    changed_();
    // The message arrived inside SDL's wait, which goes on sleeping until an event of SDL's own.
    wait_->wake();
  }

 private:
  PreferenceReading reading_;
  EventWait* wait_ = nullptr;
  std::function<void()> changed_;
};

}  // namespace

std::vector<std::unique_ptr<PreferenceSource>> windowsPreferences() {
  std::vector<std::unique_ptr<PreferenceSource>> sources;
  sources.push_back(std::make_unique<WindowsPreferences>());
  return sources;
}

}  // namespace brindel::sdl
