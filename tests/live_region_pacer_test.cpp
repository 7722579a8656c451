// The pace of live regions' announcements, on its own: changes at given moments, a frame every
// millisecond, and what is announced when.
#include <gtest/gtest.h>

#include <brindel/live_region_pacer.hpp>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

using namespace brindel;
using namespace std::chrono_literals;

namespace {

using Milliseconds = LiveRegionPacer::Milliseconds;
constexpr SemanticsId region = 7;

// A tree of one live text reading `text`, or none when `present` is false.
std::shared_ptr<const SemanticsTree> treeReading(const std::string& text, bool present = true) {
  if (!present) return std::make_shared<const SemanticsTree>();
  SemanticsNode node;
  node.id = region;
  node.name = text;
  node.liveRegion = LiveRegion::polite;
  return std::make_shared<const SemanticsTree>(
      std::vector{std::make_shared<const SemanticsNode>(node)});
}

struct Change {
  Milliseconds at;
  std::string text;  // empty: the region leaves the tree
};
using Said = std::vector<std::pair<Milliseconds, std::string>>;

// Runs a frame each millisecond for two seconds; a frame holds the changes made at its moment.
// Nothing may be said before nextDue promised it, nor anything held when nextDue says none is.
Said paced(const std::vector<Change>& changes) {
  LiveRegionPacer pacer;
  Said said;
  std::string text = "0";
  bool present = true;
  std::size_t next = 0;
  for (Milliseconds now{0}; now < 2000ms; ++now) {
    std::vector<SemanticsChange> changed;
    for (; next < changes.size() && changes[next].at == now; ++next) {
      present = !changes[next].text.empty();
      if (present) text = changes[next].text;
      changed.push_back({region, {SemanticsProperty::name}});
    }
    const std::optional<Milliseconds> due = pacer.nextDue();
    const auto tree = treeReading(text, present);
    for (const SemanticsAnnouncement& announcement : pacer.announce(*tree, changed, now)) {
      EXPECT_TRUE(!changed.empty() || (due && *due <= now)) << "said at " << now.count();
      said.emplace_back(now, announcement.text);
    }
  }
  EXPECT_EQ(pacer.nextDue(), std::nullopt) << "held after the last change";
  return said;
}

struct PaceCase {
  std::string name;
  std::vector<Change> changes;
  Said expected;
  friend void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }
};

class LiveRegionPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(LiveRegionPace, SaysTheFirstChangeAtOnceAndTheLatestWhenTheChangesStop) {
  EXPECT_EQ(paced(GetParam().changes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveRegionPace,
    ::testing::Values(
        PaceCase{"one", {{100ms, "1"}}, {{100ms, "1"}}},
        PaceCase{"aBurst",
                 {{100ms, "1"}, {150ms, "2"}, {200ms, "3"}, {250ms, "4"}},
                 {{100ms, "1"}, {550ms, "4"}}},
        PaceCase{"aQuietSpellApart", {{100ms, "1"}, {400ms, "2"}}, {{100ms, "1"}, {400ms, "2"}}},
        PaceCase{"justWithinTheSpell", {{100ms, "1"}, {399ms, "2"}}, {{100ms, "1"}, {699ms, "2"}}},
        PaceCase{"aQuietSpellAfterAHeldChange",
                 {{100ms, "1"}, {150ms, "2"}, {451ms, "3"}},
                 {{100ms, "1"}, {450ms, "2"}, {451ms, "3"}}},
        PaceCase{"backToWhatWasSaid", {{100ms, "1"}, {150ms, "2"}, {200ms, "1"}}, {{100ms, "1"}}},
        PaceCase{"goneWhileHeld", {{100ms, "1"}, {150ms, "2"}, {200ms, ""}}, {{100ms, "1"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
