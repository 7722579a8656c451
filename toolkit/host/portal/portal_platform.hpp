#pragma once

#include <memory>
#include <vector>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// The desktop's settings portal (org.freedesktop.portal.Settings) on the session bus. Its
// reading is empty until the portal answers, which the first frame does not wait for; without a
// bus or a portal it stays empty.
std::unique_ptr<PreferenceSource> settingsPortal();

// Where the preferences are read on the Linux desktop, the one that decides first first.
std::vector<std::unique_ptr<PreferenceSource>> linuxPreferenceSources();

}  // namespace brindel::sdl
