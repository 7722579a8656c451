// The X11 presenter on an X server of its own: frames shown from the memory they are painted in,
// SDL's events left alone, and SDL's window surface taking over from a frame it cannot show;
// and what it relies on SDL for, that a resize's lost pixels come as an expose.
#include "present/presenter.hpp"

#include <gtest/gtest.h>

#include <brindel/image.hpp>
#include <brindel/pixel_storage.hpp>
#include <chrono>
#include <string>
#include <vector>

#include "x11/x11_platform.hpp"

// After gtest, one of whose types Xlib's None macro would rename.
// clang-format off
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

using namespace brindel;
using namespace brindel::sdl;

namespace {

constexpr int width = 200;
constexpr int height = 150;

class X11Window : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // As the host has it: an accelerated window surface would make the window again for GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("present", 0, 0, width, height, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
    sdlDisplay_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    reader_ = XOpenDisplay(DisplayString(sdlDisplay_));
    ASSERT_NE(reader_, nullptr);
    ASSERT_TRUE(waitFor(SDL_WINDOWEVENT_EXPOSED)) << "the window never showed";
  }
  void TearDown() override {
    if (reader_ != nullptr) XCloseDisplay(reader_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  // Reads SDL's events until one of the window's is `wanted`, for up to two seconds.
  bool waitFor(SDL_WindowEventID wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    SDL_Event event;
    while (std::chrono::steady_clock::now() < end) {
      if (SDL_WaitEventTimeout(&event, 50) == 1 && event.type == SDL_WINDOWEVENT &&
          event.window.event == wanted)
        return true;
    }
    return false;
  }

  // The window's pixels as the server has them, 0x00RRGGBB.
  std::vector<std::uint32_t> screen() {
    XImage* image = XGetImage(reader_, xWindow_, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; image != nullptr && y < height; ++y) {
      for (int x = 0; x < width; ++x)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    if (image != nullptr) XDestroyImage(image);
    return pixels;
  }

  SDL_Window* window_ = nullptr;
  Display* sdlDisplay_ = nullptr;
  ::Window xWindow_ = 0;
  Display* reader_ = nullptr;
};

void paint(Image& image, std::uint32_t seed) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.data() + y * image.stride());
    for (int x = 0; x < image.width(); ++x)
      row[x] = 0xFF000000u | ((x * 7 + y * 13 + seed) & 0xFFFFFF);
  }
}

std::vector<std::uint32_t> rgbOf(const Image& image) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
  }
  return pixels;
}

void presentWhole(Presenter& presenter, const Image& image) {
  const Rect everything{0, 0, double(image.width()), double(image.height())};
  presenter.present(Frame{image, {&everything, 1}, {&everything, 1}, 1});
}

TEST_F(X11Window, SharedMemoryShowsFramesFromTheMemoryTheyArePaintedIn) {
  std::unique_ptr<Presenter> presenter = x11SharedMemoryPresenter(window_);
  ASSERT_NE(presenter, nullptr);
  PixelStorage* storage = presenter->frameStorage();
  ASSERT_NE(storage, nullptr);
  // A window with no pixels (minimised) has a frame in no memory; it is not one to hand over.
  Image none(0, 0, *storage);
  const Rect exposed{0, 0, 10, 10};
  presenter->present(Frame{none, {&exposed, 1}, {&exposed, 1}, 1});
  EXPECT_EQ(presenter->acrossResize(), PixelsAcrossResize::keptOrExposed);
  Image image(width, height, *storage);
  paint(image, 0);
  presentWhole(*presenter, image);
  storage->waitUntilWritable();
  EXPECT_EQ(screen(), rgbOf(image));
  // A second frame changes a band, and shows only it.
  const std::vector<std::uint32_t> before = rgbOf(image);
  Image next = image.copy();
  paint(next, 0x405060);
  for (int y = 40; y < 60; ++y)
    std::copy_n(next.data() + y * next.stride(), width * 4, image.data() + y * image.stride());
  const Rect band{0, 40, double(width), 20};
  presenter->present(Frame{image, {&band, 1}, {&band, 1}, 1});
  storage->waitUntilWritable();
  EXPECT_EQ(screen(), rgbOf(image));
  EXPECT_NE(screen(), before);
  EXPECT_EQ(presenter->acrossResize(), PixelsAcrossResize::keptOrExposed);
}

// An event for SDL that is on its way when the presenter waits for the server stays on SDL's
// connection, where SDL's wait sees it, rather than in Xlib's queue, where a sleep on the
// connection would not.
TEST_F(X11Window, SharedMemoryWaitsWithoutReadingSdlsEvents) {
  std::unique_ptr<Presenter> presenter = x11SharedMemoryPresenter(window_);
  ASSERT_NE(presenter, nullptr);
  Image image(width, height, *presenter->frameStorage());
  paint(image, 0);
  while (XPending(sdlDisplay_) > 0) SDL_PumpEvents();
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = xWindow_;
  message.xclient.message_type = XInternAtom(reader_, "BRINDEL_TEST", False);
  message.xclient.format = 32;
  XSendEvent(reader_, xWindow_, False, NoEventMask, &message);
  XSync(reader_, False);
  presentWhole(*presenter, image);
  presenter->frameStorage()->waitUntilWritable();
  EXPECT_EQ(XEventsQueued(sdlDisplay_, QueuedAlready), 0);
}

// A frame outside the presenter's memory (its storage had no room) is shown by SDL's window
// surface, whole, and from then on every resize is an expose.
TEST_F(X11Window, SharedMemoryHandsAFrameItCannotShowToSdlsSurface) {
  std::unique_ptr<Presenter> presenter = x11SharedMemoryPresenter(window_);
  ASSERT_NE(presenter, nullptr);
  Image own(width, height);
  paint(own, 0x102030);
  const Rect corner{0, 0, 10, 10};
  presenter->present(Frame{own, {&corner, 1}, {&corner, 1}, 1});
  XSync(sdlDisplay_, False);
  EXPECT_EQ(screen(), rgbOf(own));
  EXPECT_EQ(presenter->acrossResize(), PixelsAcrossResize::lost);
}

// SDL 2.26.5 leaves X's bit gravity as it is (ForgetGravity) and passes each Expose on: the
// retained presenters count on a resize's lost pixels coming as SDL_WINDOWEVENT_EXPOSED.
TEST_F(X11Window, SdlReportsTheResizesLostPixelsAsAnExpose) {
  struct Change {
    int w, h;
  };
  for (Change c : {Change{260, 190}, Change{260, 240}, Change{300, 240}, Change{120, 100}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    SDL_SetWindowSize(window_, c.w, c.h);
    EXPECT_TRUE(waitFor(SDL_WINDOWEVENT_EXPOSED));
  }
}

}  // namespace
