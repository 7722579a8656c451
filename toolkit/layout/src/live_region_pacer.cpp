#include <algorithm>
#include <brindel/live_region_pacer.hpp>
#include <set>

namespace brindel {

namespace {

bool reworded(const SemanticsChange& change) {
  return change.properties.contains(SemanticsProperty::name) ||
         change.properties.contains(SemanticsProperty::value);
}

}  // namespace

std::vector<SemanticsAnnouncement> LiveRegionPacer::announce(
    const SemanticsTree& tree, std::span<const SemanticsChange> changed, Milliseconds now) {
  std::set<SemanticsId> sayNow;
  for (const SemanticsChange& change : changed) {
    const SemanticsNode* node = tree.find(change.id);
    if (node == nullptr || node->liveRegion == LiveRegion::off || !reworded(change)) continue;
    const auto [it, first] = regions_.try_emplace(change.id, Region{now});
    Region& region = it->second;
    // Within the spell of the change before: held, and the spell starts again.
    if (!first && now - region.lastChange < quietSpell) {
      region.held = true;
      region.lastChange = now;
      continue;
    }
    // After a quiet spell: said at once.
    region = {now, false, spokenText(*node)};
    sayNow.insert(change.id);
  }
  for (auto& [id, region] : regions_) {
    if (!region.held || now - region.lastChange < quietSpell) continue;
    region.held = false;
    const SemanticsNode* node = tree.find(id);
    // A region gone or silenced since says nothing; one back where it was said last need not.
    if (node == nullptr || node->liveRegion == LiveRegion::off) continue;
    std::string text = spokenText(*node);
    if (text == region.announced) continue;
    region.announced = std::move(text);
    sayNow.insert(id);
  }
  // A region quiet for a spell is as one never heard of: nothing about it need be kept.
  std::erase_if(regions_, [&](const auto& entry) {
    return !entry.second.held && now - entry.second.lastChange >= quietSpell;
  });
  std::vector<SemanticsAnnouncement> said;
  for (const auto& node : tree.nodes()) {
    if (sayNow.contains(node->id)) said.push_back({node->id, spokenText(*node)});
  }
  return said;
}

std::optional<LiveRegionPacer::Milliseconds> LiveRegionPacer::nextDue() const {
  std::optional<Milliseconds> due;
  for (const auto& [id, region] : regions_) {
    if (region.held)
      due = std::min(due.value_or(Milliseconds::max()), region.lastChange + quietSpell);
  }
  return due;
}

}  // namespace brindel
