#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <utility>

namespace brindel::detail {

// Values kept by key up to a budget of bytes: when a new one does not fit, the least recently
// used go first. Whatever is keyed by a size (a shadow by its surface's width, a glyph by its
// font's size) would otherwise keep every size a window was ever dragged through.
//
// Values are shared: a caller holding one keeps it alive after the cache has let go of it, so
// that a drawing made of several entries (a line of glyphs) never loses one half way, and a
// value larger than the whole budget is handed back for the drawing that asked for it without
// being kept (it would push out everything else and still not fit). What callers hold is theirs
// and not counted in the cache's bytes.
//
// Keys need `<`; the comparator is transparent, so `find` takes anything comparable with a key.
template <typename Key, typename T>
class RecentlyUsedCache {
 public:
  using Value = std::shared_ptr<T>;

  explicit RecentlyUsedCache(std::size_t budget) : budget_(budget) {}

  // The value kept for `key`, now the most recently used; null when none is kept.
  template <typename Like>
  Value find(const Like& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->value;
  }

  // Keeps `value`, which costs `bytes`, for `key` (in place of any value kept for it) as the most
  // recently used, letting go of the least recently used until everything fits the budget; it
  // returns `value`.
  Value insert(Key key, Value value, std::size_t bytes) {
    if (const auto found = index_.find(key); found != index_.end()) erase(found);
    const std::size_t cost = bytes + bookkeeping;
    if (cost > budget_) return value;
    while (bytes_ + cost > budget_) erase(index_.find(*recent_.back().key));
    const auto [at, added] = index_.try_emplace(std::move(key));
    recent_.push_front({&at->first, value, cost});
    at->second = recent_.begin();
    bytes_ += cost;
    return value;
  }

  // Lets go of every value.
  void clear() {
    index_.clear();
    recent_.clear();
    bytes_ = 0;
  }

  // What the kept values cost, with the cache's own bookkeeping, never more than the budget.
  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return index_.size(); }
  std::size_t budget() const { return budget_; }

 private:
  struct Entry {
    const Key* key;  // the index's own, which stays where it is while the entry lives
    Value value;
    std::size_t bytes;
  };
  using Recent = std::list<Entry>;
  using Index = std::map<Key, typename Recent::iterator, std::less<>>;

  // Added to each entry's bytes: its list and index nodes and the shared value's counts, so
  // that many small values (glyphs, short texts) are bounded too.
  static constexpr std::size_t bookkeeping =
      sizeof(Entry) + sizeof(typename Index::value_type) + 8 * sizeof(void*);

  void erase(typename Index::iterator at) {
    bytes_ -= at->second->bytes;
    recent_.erase(at->second);
    index_.erase(at);
  }

  std::size_t budget_;
  std::size_t bytes_ = 0;
  Recent recent_;  // most recently used first
  Index index_;
};

}  // namespace brindel::detail
