// Draws the program's icon with the toolkit's own canvas at every size Windows and the Linux
// desktops ask for, and writes each as a PNG and all of them as one Windows .ico.
//   icon-tool OUTPUT_DIR
#include <algorithm>
#include <array>
#include <brindel/canvas.hpp>
#include <brindel/image.hpp>
#include <brindel/swatch.hpp>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace brindel;

constexpr std::array sizes{16, 20, 24, 32, 40, 48, 64, 128, 256};

// A rounded square in the theme's primary colour holding the floating action button's white
// plus. Every edge of the plus falls on whole pixels at every size, so that it stays crisp at
// 16 px: its centre is the middle of an even-sized image and its bars are an even number of
// pixels wide and long.
Image drawIcon(int size) {
  Image image(size, size);
  DrawingCache cache;
  Canvas canvas(image, 1, cache);
  const int margin = size / 16;
  const double body = size - 2 * margin;
  canvas.fill(Rect{double(margin), double(margin), body, body}, Shape::rounded(body / 4),
              swatches::blue[500]);
  const int bar = std::max(2, 2 * (size / 16));
  const int arm = 2 * ((size + 2) / 4);
  const double centre = size / 2.0;
  canvas.fill(Rect{centre - arm / 2.0, centre - bar / 2.0, double(arm), double(bar)},
              Shape::rectangle(), colors::white);
  canvas.fill(Rect{centre - bar / 2.0, centre - arm / 2.0, double(bar), double(arm)},
              Shape::rectangle(), colors::white);
  return image;
}

std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putLittleEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An .ico whose entries are the PNGs themselves, which Windows reads at every size since Vista.
std::vector<char> iconFile(const std::vector<std::vector<char>>& pngs) {
  std::vector<char> out;
  putLittleEndian(out, 0, 2);  // reserved
  putLittleEndian(out, 1, 2);  // an icon, not a cursor
  putLittleEndian(out, static_cast<std::uint32_t>(pngs.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    const int side = sizes[i] >= 256 ? 0 : sizes[i];  // 0 stands for 256
    putLittleEndian(out, static_cast<std::uint32_t>(side), 1);
    putLittleEndian(out, static_cast<std::uint32_t>(side), 1);
    putLittleEndian(out, 0, 1);   // not a palette image
    putLittleEndian(out, 0, 1);   // reserved
    putLittleEndian(out, 1, 2);   // colour planes
    putLittleEndian(out, 32, 2);  // bits per pixel
    putLittleEndian(out, static_cast<std::uint32_t>(pngs[i].size()), 4);
    putLittleEndian(out, offset, 4);
    offset += static_cast<std::uint32_t>(pngs[i].size());
  }
  for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: icon-tool OUTPUT_DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::vector<char>> pngs;
  for (int size : sizes) {
    const std::string path = dir + "/brindel-demo-" + std::to_string(size) + ".png";
    if (!drawIcon(size).writePng(path)) return 1;
    pngs.push_back(readAll(path));
  }
  const std::vector<char> ico = iconFile(pngs);
  const std::string icoPath = dir + "/brindel-demo.ico";
  std::ofstream out(icoPath, std::ios::binary);
  out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
  if (!out.flush()) {
    std::cerr << "icon-tool: cannot write " << icoPath << "\n";
    return 1;
  }
  return 0;
}
