#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindel::sdl {

// The desktop's startup notification on X11, as far as it is text: the launch's id, and the
// message that ends the launch.

// The id a launcher gave the program's launch (DESKTOP_STARTUP_ID), taken out of the environment
// so that programs this one starts do not end the launch in its place; none where there is none.
std::optional<std::string> takeStartupId();

// The X server time of the user's action that launched the program, where the launcher put it in
// the id ("..._TIME<n>"), for the window's _NET_WM_USER_TIME.
std::optional<std::uint32_t> startupTime(std::string_view id);

// "remove: ID=<id>", the id in quotes, with its quotes and backslashes escaped, where it holds a
// space, a quote or a backslash.
std::string startupRemoveMessage(std::string_view id);

// The pieces of a ClientMessage each that `message` goes to the root window in, ended by a nul
// byte and padded with nuls: the first as _NET_STARTUP_INFO_BEGIN, the others as
// _NET_STARTUP_INFO.
using StartupPiece = std::array<char, 20>;
std::vector<StartupPiece> startupPieces(std::string_view message);

}  // namespace brindel::sdl
