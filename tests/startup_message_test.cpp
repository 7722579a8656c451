// The text of the desktop's startup notification on X11: the launch's time read from its id, the
// id quoted in the message that ends the launch, and the message cut into the root window's
// pieces of 20 bytes.
#include "x11/startup_message.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace brindel::sdl {
namespace {

TEST(StartupMessage, TheTimeIsTheNumberAfterTheLastTimeMarker) {
  const struct {
    const char* id;
    std::optional<std::uint32_t> time;
  } cases[] = {
      {"some-id_TIME1234", 1234},
      {"launcher-42-host-app-1_TIME4294967295", 4294967295u},
      {"a_TIME1_TIME2", 2},
      {"no-time", std::nullopt},
      {"empty_TIME", std::nullopt},
      {"word_TIMEx12", std::nullopt},
      {"trailing_TIME12x", std::nullopt},
      {"too-late_TIME4294967296", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(startupTime(c.id), c.time) << c.id;
}

TEST(StartupMessage, TheIdIsQuotedWhereItMustBe) {
  const struct {
    const char* id;
    const char* message;
  } cases[] = {
      {"some-id_TIME1234", "remove: ID=some-id_TIME1234"},
      {"a b", R"(remove: ID="a b")"},
      {R"(say "hi")", R"(remove: ID="say \"hi\"")"},
      {R"(back\slash)", R"(remove: ID="back\\slash")"},
  };
  for (const auto& c : cases) EXPECT_EQ(startupRemoveMessage(c.id), c.message) << c.id;
}

// Joins the pieces up to the first nul, as a receiver does.
std::string joined(const std::vector<StartupPiece>& pieces) {
  std::string text;
  for (const StartupPiece& piece : pieces) text.append(piece.data(), piece.size());
  return text.substr(0, text.find('\0'));
}

TEST(StartupMessage, PiecesCarryTheMessageAndItsEnd) {
  const struct {
    std::size_t length;
    std::size_t pieces;
  } cases[] = {{0, 1}, {19, 1}, {20, 2}, {27, 2}, {39, 2}, {40, 3}};
  for (const auto& c : cases) {
    const std::string message(c.length, 'm');
    const std::vector<StartupPiece> pieces = startupPieces(message);
    EXPECT_EQ(pieces.size(), c.pieces) << c.length;
    EXPECT_EQ(joined(pieces), message) << c.length;
    // Everything after the message is nul, so the last piece says where it ends.
    const std::string all(pieces.back().data(), pieces.back().size());
    EXPECT_EQ(all.find_first_not_of('\0', c.length % 20), std::string::npos) << c.length;
  }
}

TEST(StartupMessage, TheIdIsTakenOutOfTheEnvironment) {
  setenv("DESKTOP_STARTUP_ID", "some-id_TIME1234", 1);
  EXPECT_EQ(takeStartupId(), "some-id_TIME1234");
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
  EXPECT_EQ(takeStartupId(), std::nullopt);
  setenv("DESKTOP_STARTUP_ID", "", 1);
  EXPECT_EQ(takeStartupId(), std::nullopt);
  EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
}

}  // namespace
}  // namespace brindel::sdl
