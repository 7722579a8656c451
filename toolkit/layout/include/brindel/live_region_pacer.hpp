#pragma once

#include <brindel/semantics.hpp>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindel {

// Decides which changes of live regions are announced, and when, so that a burst of changes (a
// count pressed ten times in half a second) is not spoken as a queue of stale values that outlasts
// the burst by seconds. The first change after a quiet spell is announced at once; changes that
// follow within `quietSpell` of the one before are held, and the latest value is announced once
// `quietSpell` has passed without another. Each announcement says what the tree of its frame
// holds, which is what the screen shows.
class LiveRegionPacer {
 public:
  using Milliseconds = std::chrono::milliseconds;
  static constexpr Milliseconds quietSpell{300};

  // What to announce in the frame of `tree` made at `now`, in reading order: the live regions
  // that `changed` after a quiet spell, and those whose held change has come due.
  std::vector<SemanticsAnnouncement> announce(const SemanticsTree& tree,
                                              std::span<const SemanticsChange> changed,
                                              Milliseconds now);
  // When a held change comes due; nothing when none is held.
  std::optional<Milliseconds> nextDue() const;

 private:
  struct Region {
    Milliseconds lastChange;
    bool held = false;
    std::string announced{};  // what was said of it last, which a held change need not repeat
  };
  std::map<SemanticsId, Region> regions_;
};

}  // namespace brindel
