/*
 * Gives descriptions the desktop preferences the nearest provider above them supplies, or
 * default-constructed ones when none does.
 */
#include <brindel/description.hpp>
#include <brindel/desktop_preferences.hpp>

namespace brindel {

const DesktopPreferences& DesktopPreferences::of(Context& context) {
  static const DesktopPreferences defaults;
  const DesktopPreferences* provided = context.find<DesktopPreferences>();
  return provided != nullptr ? *provided : defaults;
}

}  // namespace brindel
