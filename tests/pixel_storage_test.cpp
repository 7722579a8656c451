// Frames painted into memory a host lends (a window system's shared memory), against frames in the
// image's own memory: the same bytes, painted only once the platform is done reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <brindel/frame_loop.hpp>
#include <brindel/headless.hpp>
#include <brindel/image.hpp>
#include <brindel/pixel_storage.hpp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

int brindelDemoMain();

using namespace brindel;
using namespace brindel::testing;

namespace {

// Heap blocks, so that AddressSanitizer still sees stray accesses, standing for a platform's
// memory: it notes what was asked for, and what each block held when it was last shown, as a
// platform that reads a shown frame until the toolkit waits for it.
class RecordingStorage final : public PixelStorage {
 public:
  struct Request {
    int stride;
    int rows;
    friend bool operator==(const Request&, const Request&) = default;
  };
  // How many blocks to grant before refusing, as a platform out of shared memory does.
  explicit RecordingStorage(int grants = 1 << 30) : grants_(grants) {}
  ~RecordingStorage() override { EXPECT_TRUE(blocks_.empty()) << "blocks never given back"; }

  std::uint8_t* allocate(int stride, int rows) override {
    requests.push_back({stride, rows});
    if (grants_-- <= 0) return nullptr;
    const auto bytes = static_cast<std::size_t>(stride) * rows;
    auto* block = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    blocks_[block] = Block{bytes, {}};
    return block;
  }
  void release(std::uint8_t* block) override {
    ASSERT_TRUE(blocks_.contains(block)) << "a block this storage never made";
    blocks_.erase(block);
    std::free(block);
  }
  void waitUntilWritable() override {
    ++waits;
    for (const auto& [pixels, block] : blocks_) {
      if (!block.shown.empty() && std::memcmp(pixels, block.shown.data(), block.bytes) != 0)
        ++paintedWhileRead;
    }
    for (auto& entry : blocks_) entry.second.shown.clear();
  }

  bool holds(const Image& image) const { return blocks_.contains(image.data()); }
  std::size_t liveBlocks() const { return blocks_.size(); }
  // The platform starts reading the image's block.
  void show(const Image& image) {
    auto found = blocks_.find(image.data());
    if (found == blocks_.end()) return;
    Block& block = found->second;
    block.shown.assign(image.data(), image.data() + block.bytes);
  }

  std::vector<Request> requests;
  int waits = 0;
  int paintedWhileRead = 0;

 private:
  struct Block {
    std::size_t bytes;
    std::vector<std::uint8_t> shown;  // empty while the platform is not reading it
  };
  int grants_;
  std::map<const std::uint8_t*, Block> blocks_;
};

// The application's loop as a window's host drives it: each frame is shown once it is painted.
class Driven {
 public:
  explicit Driven(PixelStorage* storage)
      : loop_(startedRootOfTheApplication(), DrawingResources().text, clock_, {800, 600}, 1,
              std::make_shared<DrawingCache>(), storage) {}

  // Frames until none is due, each shown; `shown` sees each.
  void run(const std::function<void(const Frame&)>& shown) {
    for (int i = 0; i < 100; ++i) {
      const std::optional<Frame> frame = loop_.frameIfDue();
      if (!frame) return;
      shown(*frame);
    }
    FAIL() << "frames never settle";
  }
  FrameLoop& loop() { return loop_; }
  FakeClock& clock() { return clock_; }

 private:
  static DescriptionPtr startedRootOfTheApplication() {
    if (brindelDemoMain() != 0) ADD_FAILURE() << "the application's main did not return 0";
    return startedRoot();
  }
  FakeClock clock_;
  FrameLoop loop_;
};

std::string firstDifference(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) {
    return std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
           std::to_string(b.width()) + "x" + std::to_string(b.height());
  }
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y))
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

struct Step {
  std::string name;
  std::function<void(FrameLoop&, FakeClock&)> act;
};

void click(FrameLoop& loop, Offset at) {
  for (auto phase : {PointerEvent::Phase::move, PointerEvent::Phase::down, PointerEvent::Phase::up})
    loop.dispatch(PointerEvent{phase, at});
}

// The floating action button's centre, 44 px in from the bottom right corner at any size.
Offset button(const FrameLoop& loop) {
  return {loop.logicalSize().width - 44, loop.logicalSize().height - 44};
}

void resize(FrameLoop& loop, Size size, double ratio) {
  loop.resize(size, ratio);
  loop.exposed();
}

// Each step leaves frames due: growing past the storage's room, shrinking within it and to a
// quarter of it, another density, a click and its ripple over time.
const std::vector<Step>& steps() {
  static const std::vector<Step> table{
      {"first frame", [](FrameLoop&, FakeClock&) {}},
      {"click", [](FrameLoop& l, FakeClock&) { click(l, button(l)); }},
      {"ripple", [](FrameLoop&, FakeClock& c) { c.set(c.now() + Milliseconds{120}); }},
      {"grow",
       [](FrameLoop& l, FakeClock&) {
         resize(l, {1000, 700}, 1);
       }},
      {"grow within room",
       [](FrameLoop& l, FakeClock&) {
         resize(l, {1400, 1000}, 1);
       }},
      {"grow past room",
       [](FrameLoop& l, FakeClock&) {
         resize(l, {1700, 1100}, 1);
       }},
      {"shrink to a quarter",
       [](FrameLoop& l, FakeClock&) {
         resize(l, {500, 400}, 1);
       }},
      {"click small", [](FrameLoop& l, FakeClock&) { click(l, button(l)); }},
      {"density 2",
       [](FrameLoop& l, FakeClock&) {
         resize(l, {640, 480}, 2);
       }},
      {"settled", [](FrameLoop&, FakeClock& c) { c.set(c.now() + Milliseconds{2000}); }},
      {"exposed only", [](FrameLoop& l, FakeClock&) { l.exposed(); }},
      {"nothing", [](FrameLoop&, FakeClock&) {}},
  };
  return table;
}

TEST(FramesInLentStorage, AreTheBytesOfFramesInTheImagesOwnMemory) {
  RecordingStorage storage;
  {
    Driven lent(&storage);
    Driven own(nullptr);
    for (const Step& step : steps()) {
      SCOPED_TRACE(step.name);
      step.act(lent.loop(), lent.clock());
      step.act(own.loop(), own.clock());
      std::vector<Image> ownFrames;
      own.run([&](const Frame& frame) { ownFrames.push_back(frame.image.copy()); });
      std::size_t i = 0;
      lent.run([&](const Frame& frame) {
        EXPECT_TRUE(storage.holds(frame.image)) << "frame " << i << " is not in the storage";
        ASSERT_LT(i, ownFrames.size()) << "more frames than in the image's own memory";
        EXPECT_EQ(firstDifference(frame.image, ownFrames[i]), "") << "frame " << i;
        ++i;
      });
      EXPECT_EQ(i, ownFrames.size());
    }
    // The first size as it is; then each size it grew past or shrank to a quarter of, with room
    // to spare.
    const std::vector<RecordingStorage::Request> expected{
        {800 * 4, 600}, {1500 * 4, 1050}, {2550 * 4, 1650}, {750 * 4, 600}, {1920 * 4, 1440}};
    EXPECT_EQ(storage.requests, expected);
    EXPECT_EQ(storage.liveBlocks(), 1u);
  }
  EXPECT_EQ(storage.liveBlocks(), 0u);
}

TEST(FramesInLentStorage, ArePaintedOnlyOnceThePlatformHasReadTheFrameBefore) {
  RecordingStorage storage;
  Driven lent(&storage);
  int painted = 0;
  int shownAgain = 0;
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    step.act(lent.loop(), lent.clock());
    lent.run([&](const Frame& frame) {
      storage.show(frame.image);
      ++(frame.repainted.empty() ? shownAgain : painted);
    });
  }
  EXPECT_EQ(storage.paintedWhileRead, 0);
  // Every frame that painted waited, once; one that only showed the last one again did not.
  EXPECT_EQ(storage.waits, painted);
  EXPECT_GE(shownAgain, 1);
}

TEST(ImageInLentStorage, KeepsItsPixelsThroughResizes) {
  RecordingStorage storage;
  Image image(10, 10, storage);
  ASSERT_TRUE(storage.holds(image));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x)
      reinterpret_cast<std::uint32_t*>(image.data() + y * image.stride())[x] =
          0xFF000000u | (y * 10 + x);
  }
  ASSERT_TRUE(image.resize(40, 30));  // past its room: a new block
  ASSERT_TRUE(image.resize(12, 11));  // a quarter of it: another
  EXPECT_TRUE(storage.holds(image));
  EXPECT_EQ(storage.liveBlocks(), 1u);
  EXPECT_EQ(storage.requests.size(), 3u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_EQ(image.pixel(x, y), 0xFF000000u | (y * 10 + x));
  }
}

struct Shortage {
  std::string name;
  int grants;  // blocks the storage makes before it has no more
  std::vector<RecordingStorage::Request> expected;
  bool inStorage;
};

class ImageShortOfLentStorage : public ::testing::TestWithParam<Shortage> {};

// Short of room, the image takes the size alone from the storage, then its own memory, and asks
// the storage no more after that.
TEST_P(ImageShortOfLentStorage, FallsBackAndKeepsItsPixels) {
  const Shortage& s = GetParam();
  RecordingStorage storage(s.grants);
  Image image(4, 4, storage);
  image.data()[0] = 0x5A;
  ASSERT_TRUE(image.resize(100, 80));
  ASSERT_TRUE(image.resize(110, 90));
  ASSERT_TRUE(image.resize(400, 300));
  EXPECT_EQ(storage.requests, s.expected);
  EXPECT_EQ(storage.holds(image), s.inStorage);
  EXPECT_EQ(image.width(), 400);
  EXPECT_EQ(image.data()[0], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(
    Grants, ImageShortOfLentStorage,
    ::testing::Values(Shortage{"none", 0, {{16, 4}}, false},
                      Shortage{"first only", 1, {{16, 4}, {150 * 4, 120}, {100 * 4, 80}}, false},
                      Shortage{"all", 1 << 30, {{16, 4}, {150 * 4, 120}, {600 * 4, 450}}, true}),
    [](const auto& info) {
      return info.param.name == "first only" ? std::string("firstOnly") : info.param.name;
    });

}  // namespace
