/*
 * Turns the launcher's startup id into what X11 startup notification needs: the id taken once from
 * the environment, the launch time parsed from its "_TIME<n>" tail, and the remove message split
 * into 20-byte pieces.
 */
#include "x11/startup_message.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace brindel::sdl {

std::optional<std::string> takeStartupId() {
  const char* value = std::getenv("DESKTOP_STARTUP_ID");
  if (value == nullptr) return std::nullopt;
  std::string id = value;
  // Copied first, since unsetenv may invalidate the string getenv returned.
  unsetenv("DESKTOP_STARTUP_ID");
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<std::uint32_t> startupTime(std::string_view id) {
  constexpr std::string_view marker = "_TIME";
  // rfind takes the last marker, so "a_TIMEx_TIME42" gives 42.
  const std::size_t at = id.rfind(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const char* first = id.data() + at + marker.size();
  const char* last = id.data() + id.size();
  std::uint32_t time = 0;
  const auto [end, error] = std::from_chars(first, last, time);
  // Trailing text, no digits at all, or a number past 32 bits gives none.
  if (error != std::errc{} || end != last) return std::nullopt;
  return time;
}

std::string startupRemoveMessage(std::string_view id) {
  std::string message = "remove: ID=";
  // An id without these goes bare: "abc" gives "remove: ID=abc".
  if (id.find_first_of(" \"\\") == std::string_view::npos) return message.append(id);
  message += '"';
  for (const char c : id) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  return message += '"';
}

std::vector<StartupPiece> startupPieces(std::string_view message) {
  std::string ended(message);
  // The nul ends the message, so a message of exactly 20 bytes takes two pieces.
  ended += '\0';
  std::vector<StartupPiece> pieces;
  for (std::size_t at = 0; at < ended.size(); at += StartupPiece{}.size()) {
    StartupPiece piece{};
    // The last piece takes what is left, its other bytes staying nul.
    const std::size_t length = std::min(piece.size(), ended.size() - at);
    std::copy_n(ended.data() + at, length, piece.begin());
    pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace brindel::sdl
