// Renders the application headlessly after a number of presses, or compares two PNGs, for the
// end-to-end test that checks the real window against the headless frame.
//   render-tool render WIDTH HEIGHT SCALE PRESSES OUT.png [hover|focus|held] [text-scale=FACTOR]
//     after the presses the pointer rests away from the button; with `hover` it rests on it,
//     with `focus` the button also has keyboard focus (Tab), with `held` it rests on it and then
//     holds the primary button down; with `text-scale=` the desktop asks for text FACTOR times
//     its size
//   render-tool compare ACTUAL.png EXPECTED.png TOLERANCE MAX_DIFFERING_PIXELS [DIFF.png]
//   render-tool find SCREEN.png EXPECTED.png TOLERANCE OUT.png
//     writes the part of SCREEN that `locate` finds EXPECTED on, and prints its left and top
#include <brindel/desktop_preferences.hpp>
#include <chrono>
#include <iostream>
#include <string>

#include "app_under_test.hpp"
#include "image_compare.hpp"

using namespace brindel;
using namespace brindel::testing;

namespace {

int render(int argc, char** argv) {
  if (argc < 7 || argc > 9) return 2;
  std::string finish;
  DesktopPreferences preferences;
  for (int i = 7; i < argc; ++i) {
    const std::string option = argv[i];
    const std::string textScale = "text-scale=";
    if (option.starts_with(textScale)) {
      preferences.textScale = std::stod(option.substr(textScale.size()));
    } else {
      finish = option;
    }
  }
  const Size size{std::stod(argv[2]), std::stod(argv[3])};
  auto host = startApplication(size, std::stod(argv[4]));
  host->setPreferences(preferences);
  const int presses = std::stoi(argv[5]);
  // Presses go straight to the scene, a frame every so often: thousands of them stay quick, and
  // presses between frames all count.
  const Offset button = buttonCentre(*host);
  for (int i = 0; i < presses; ++i) {
    host->loop().dispatch({PointerEvent::Phase::move, button});
    host->loop().dispatch({PointerEvent::Phase::down, button});
    host->loop().dispatch({PointerEvent::Phase::up, button});
    if (i % 50 == 49) host->pump();
  }
  host->pump();
  if (finish == "focus") host->pressKey(KeyEvent::Key::tab);
  // The end-to-end test parks the pointer here, away from the button and its tooltip.
  const bool onButton = finish == "hover" || finish == "held";
  host->hover(onButton ? buttonCentre(*host) : Offset{10, size.height / 2});
  host->advance(std::chrono::seconds(2));
  if (finish == "held") {
    host->pointer(PointerEvent::Phase::down, buttonCentre(*host));
    host->advance(std::chrono::seconds(2));
  }
  return host->frame().writePng(argv[6]) ? 0 : 1;
}

int compare(int argc, char** argv) {
  if (argc != 6 && argc != 7) return 2;
  auto actual = Image::readPng(argv[2]);
  auto expected = Image::readPng(argv[3]);
  if (!actual || !expected) {
    std::cerr << "cannot read " << (actual ? argv[3] : argv[2]) << "\n";
    return 1;
  }
  const int tolerance = std::stoi(argv[4]);
  const long allowed = std::stol(argv[5]);
  const ImageDifference d = compareImages(*actual, *expected, tolerance);
  std::cout << "size " << actual->width() << "x" << actual->height() << " vs " << expected->width()
            << "x" << expected->height() << ", differing pixels " << d.differingPixels
            << ", largest channel delta " << d.largestChannelDelta << "\n";
  if (argc == 7 && d.sameSize) differenceImage(*actual, *expected, tolerance).writePng(argv[6]);
  return d.sameSize && d.differingPixels <= allowed ? 0 : 1;
}

int find(int argc, char** argv) {
  if (argc != 6) return 2;
  auto screen = Image::readPng(argv[2]);
  auto expected = Image::readPng(argv[3]);
  if (!screen || !expected) {
    std::cerr << "cannot read " << (screen ? argv[3] : argv[2]) << "\n";
    return 1;
  }
  const std::optional<PixelRect> place = locate(*screen, *expected, std::stoi(argv[4]));
  if (!place) {
    std::cout << "nothing on the screen has the corners of " << argv[3] << "\n";
    return 1;
  }
  std::cout << place->left << " " << place->top << "\n";
  return crop(*screen, *place).writePng(argv[5]) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int status = mode == "render"    ? render(argc, argv)
                     : mode == "compare" ? compare(argc, argv)
                     : mode == "find"    ? find(argc, argv)
                                         : 2;
  if (status == 2) std::cerr << "usage: see the comment at the top of render_tool.cpp\n";
  return status;
}
