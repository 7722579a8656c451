// The cache every size-keyed cache of the toolkit keeps its values in: which values it lets go of
// first, that its bytes never pass the budget, and what becomes of a value larger than all of it;
// and the shadow masks kept in it, as a window's width changes.
#include "recently_used_cache.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "masks.hpp"

using namespace brindel;
using namespace brindel::detail;

namespace {

// A value that notes when it is destroyed, so that a test sees what the cache let go of.
struct Noted {
  Noted(std::vector<int>& destroyed, int id) : destroyed(destroyed), id(id) {}
  Noted(const Noted&) = delete;
  Noted& operator=(const Noted&) = delete;
  ~Noted() { destroyed.push_back(id); }
  std::vector<int>& destroyed;
  int id;
};

class RecentlyUsed : public ::testing::Test {
 protected:
  // Values of 1,000 bytes; the budget holds three with their bookkeeping, not four.
  static constexpr std::size_t valueBytes = 1000;
  std::vector<int> destroyed;
  RecentlyUsedCache<int, const Noted> cache{3 * valueBytes + 3 * 200};

  void add(int id, std::size_t bytes = valueBytes) {
    cache.insert(id, std::make_shared<const Noted>(destroyed, id), bytes);
  }
  bool holds(int id) { return cache.find(id) != nullptr; }
};

TEST_F(RecentlyUsed, LetsGoOfTheLeastRecentlyUsedFirst) {
  add(1);
  add(2);
  add(3);
  ASSERT_EQ(cache.size(), 3u) << "the budget holds three values";
  ASSERT_TRUE(holds(1)) << "1 is now the most recently used, 2 the least";
  add(4);
  EXPECT_EQ(destroyed, std::vector<int>{2});
  add(5);
  EXPECT_EQ(destroyed, (std::vector<int>{2, 3}));
  EXPECT_TRUE(holds(1));
  EXPECT_TRUE(holds(4));
  EXPECT_TRUE(holds(5));
}

TEST_F(RecentlyUsed, KeepsItsBytesWithinTheBudgetWhateverTheSizes) {
  for (int id = 0; id < 200; ++id) {
    add(id, static_cast<std::size_t>(id * 37 % 1500));
    ASSERT_LE(cache.bytes(), cache.budget()) << "after value " << id;
  }
  EXPECT_GT(cache.bytes(), cache.budget() / 2) << "the budget is used, not left empty";
  EXPECT_EQ(destroyed.size() + cache.size(), 200u) << "nothing let go of is kept alive";
}

TEST_F(RecentlyUsed, AValueLargerThanTheBudgetIsHandedBackWithoutPushingOutTheRest) {
  add(1);
  add(2);
  auto large = cache.insert(3, std::make_shared<const Noted>(destroyed, 3), 10 * valueBytes);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->id, 3) << "usable by whoever asked for it";
  EXPECT_FALSE(holds(3)) << "but not kept";
  EXPECT_TRUE(destroyed.empty()) << "and nothing else was let go of for it";
  large.reset();
  EXPECT_EQ(destroyed, std::vector<int>{3}) << "it goes when its user lets go";
}

TEST_F(RecentlyUsed, AHeldValueOutlivesItsEviction) {
  add(1);
  const auto held = cache.find(1);
  add(2);
  add(3);
  add(4);
  EXPECT_FALSE(holds(1));
  EXPECT_TRUE(destroyed.empty()) << "its holder still uses it";
  EXPECT_EQ(held->id, 1);
}

TEST_F(RecentlyUsed, AValueInsertedAgainReplacesTheOldOne) {
  add(1);
  add(1, 3 * valueBytes);
  EXPECT_EQ(destroyed, std::vector<int>{1});
  EXPECT_EQ(cache.size(), 1u);
  add(2);
  EXPECT_EQ(cache.size(), 1u) << "the replacement's bytes count, not the first value's";
}

// Keys found by something comparable with them, as outlines are by the caller's points.
TEST(RecentlyUsedKeys, AreFoundByAnythingComparableWithThem) {
  RecentlyUsedCache<std::string, const int> cache(1 << 20);
  cache.insert("shadow", std::make_shared<const int>(7), 4);
  const char* asked = "shadow";
  ASSERT_NE(cache.find(std::string_view(asked)), nullptr);
  EXPECT_EQ(*cache.find(std::string_view(asked)), 7);
}

// A bar's shadow at the widths a window is dragged through: the masks stay within their budget,
// one let go of stays whole for whoever still holds it, and made again it is the same, byte for
// byte.
TEST(ShadowMasks, StayWithinTheirBudgetAndComeBackTheSame) {
  MaskCache masks;
  auto shadowOf = [&](double width) { return masks.shadow({width, 56}, Shape::rectangle(), 4, 1); };
  const MaskCache::HeldMask first = shadowOf(300);
  for (int width = 309; width <= 3000; width += 9) {
    shadowOf(width);
    ASSERT_LE(masks.bytes(), MaskCache::shadowBudget) << "at " << width << " px";
  }
  EXPECT_GT(masks.bytes(), MaskCache::shadowBudget / 2);
  const MaskCache::HeldMask again = shadowOf(300);
  ASSERT_NE(again, first) << "the first was let go of and made again";
  cairo_surface_t* a = first->surface();
  cairo_surface_t* b = again->surface();
  ASSERT_EQ(cairo_image_surface_get_width(a), cairo_image_surface_get_width(b));
  ASSERT_EQ(cairo_image_surface_get_height(a), cairo_image_surface_get_height(b));
  ASSERT_EQ(cairo_image_surface_get_stride(a), cairo_image_surface_get_stride(b));
  const std::size_t bytes = first->bytes();
  EXPECT_TRUE(std::equal(cairo_image_surface_get_data(a), cairo_image_surface_get_data(a) + bytes,
                         cairo_image_surface_get_data(b)));
  EXPECT_EQ(again->margin(), first->margin());
}

}  // namespace
