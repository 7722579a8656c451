/*
 * Merges the readings of the desktop's preference sources in order: for each setting the first
 * reading that says it decides, later readings are skipped for it, and settings no reading says
 * keep DesktopPreferences' defaults.
 */
#include "sdl/platform.hpp"

namespace brindel::sdl {

namespace {

template <class T>
void takeFirst(T& decided, const std::optional<T>& said, bool& settled) {
  // Once settled, a later reading's value is ignored even where it differs, so the earlier source
  // wins.
  if (settled || !said) return;
  decided = *said;
  settled = true;
}

}  // namespace

DesktopPreferences preferencesFrom(std::span<const PreferenceReading> readings) {
  DesktopPreferences preferences;
  struct Settled {
    bool reduceMotion, textScale, highContrast, systemColors, prefersDark, hoverDelay,
        longPressDelay, doubleClickTime;
  } settled{};
  for (const PreferenceReading& r : readings) {
    takeFirst(preferences.reduceMotion, r.reduceMotion, settled.reduceMotion);
    takeFirst(preferences.textScale, r.textScale, settled.textScale);
    takeFirst(preferences.highContrast, r.highContrast, settled.highContrast);
    // Assigns the optional as a whole rather than its value, unlike takeFirst.
    if (!settled.systemColors && r.systemColors) {
      preferences.systemColors = r.systemColors;
      settled.systemColors = true;
    }
    takeFirst(preferences.prefersDark, r.prefersDark, settled.prefersDark);
    takeFirst(preferences.hoverDelay, r.hoverDelay, settled.hoverDelay);
    takeFirst(preferences.longPressDelay, r.longPressDelay, settled.longPressDelay);
    takeFirst(preferences.doubleClickTime, r.doubleClickTime, settled.doubleClickTime);
  }
  return preferences;
}

}  // namespace brindel::sdl
