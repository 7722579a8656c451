// Images read from PNG bytes in memory, as the window's built-in icon is, against the same file
// read from disk.
#include <gtest/gtest.h>

#include <brindel/image.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace brindel;

namespace {

// Reads the whole file; if it cannot be opened, the stream fails and the result is an empty
// vector.
std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Image, DecodesPngBytesAsReadingTheFileDoes) {
  Image drawn(5, 3);
  for (int y = 0; y < drawn.height(); ++y) {
    // Rows are reached through the stride, which may be larger than width × 4, and each pixel is
    // written as one 32-bit word.
    auto* row = reinterpret_cast<std::uint32_t*>(drawn.data() + y * drawn.stride());
    // Diagonal pixels get one value and the others a value that varies with x, so a transposed or
    // shifted decode shows up.
    for (int x = 0; x < drawn.width(); ++x) row[x] = x == y ? 0x80400000u : 0xFF000000u | (x * 40u);
  }
  const auto path = std::filesystem::path(BRINDEL_OUTPUT_DIR) / "image_decode.png";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(drawn.writePng(path.string()));

  const auto decoded = Image::decodePng(bytesOf(path));
  const auto read = Image::readPng(path.string());
  ASSERT_TRUE(decoded && read);
  ASSERT_EQ(decoded->width(), 5);
  ASSERT_EQ(decoded->height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(decoded->pixel(x, y), read->pixel(x, y)) << x << "," << y;
      // The in-memory decode must match both the file read from disk and the image that was drawn.
      EXPECT_EQ(decoded->pixel(x, y), drawn.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST(Image, RefusesBytesThatAreNotAWholePng) {
  Image drawn(4, 4);
  const auto path = std::filesystem::path(BRINDEL_OUTPUT_DIR) / "image_truncated.png";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(drawn.writePng(path.string()));
  std::vector<std::uint8_t> bytes = bytesOf(path);
  // Halving the bytes cuts off the end of a valid PNG; an empty buffer must be refused as well.
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(Image::decodePng(bytes));
  EXPECT_FALSE(Image::decodePng({}));
}

}  // namespace
