// Presenting on Windows through one DIB section kept across sizes: SDL's own window surface makes
// a new DIB section at every size the window takes, which is most of what a resize costs. SDL
// keeps the window and its messages; this only draws into it, on the handle SDL_GetWindowWMInfo
// gives (checked against SDL 2.26.5; tools/windows/test.sh compares the window's pixels with the
// headless frame).
#include <SDL_syswm.h>
#include <windows.h>

#include <brindel/image.hpp>
#include <string>

#include "present/presenter.hpp"
#include "present/retained_frame.hpp"
#include "sdl/sdl_window.hpp"
#include "sdl/window_system.hpp"
#include "win32/win32_platform.hpp"

namespace brindel::sdl {

namespace {

// A top-down 32-bit DIB section selected into a memory DC of its own.
class DibSection {
 public:
  static std::unique_ptr<DibSection> create(Room room) {
    auto dib = std::unique_ptr<DibSection>(new DibSection(room));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = room.width;
    info.bmiHeader.biHeight = -room.height;  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib->memory_ = CreateCompatibleDC(nullptr);
    dib->bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib->memory_ == nullptr || dib->bitmap_ == nullptr || bits == nullptr) return nullptr;
    dib->bits_ = static_cast<std::uint8_t*>(bits);
    dib->previous_ = SelectObject(dib->memory_, dib->bitmap_);
    return dib;
  }
  ~DibSection() {
    if (previous_ != nullptr) SelectObject(memory_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (memory_ != nullptr) DeleteDC(memory_);
  }
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  HDC memory() const { return memory_; }
  std::uint8_t* bits() const { return bits_; }
  long stride() const { return static_cast<long>(room_.width) * 4; }
  Room room() const { return room_; }

 private:
  explicit DibSection(Room room) : room_(room) {}

  Room room_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint8_t* bits_ = nullptr;
};

class DibSectionPresenter final : public Presenter {
 public:
  DibSectionPresenter(SDL_Window* sdlWindow, HWND window)
      : sdlWindow_(sdlWindow), window_(window) {}

  void present(const Frame& frame) override {
    if (fallback_) return fallback_->present(frame);
    // GDI batches its calls: the last frame's copies may still be reading the section.
    GdiFlush();
    if (!makeRoomFor(frame.image)) {
      fallback_ = makeSurfacePresenter(sdlWindow_);
      return presentWhole(*fallback_, frame);
    }
    for (const PixelRect& p : pixelsToCopy(frame, holdsFrameBefore_))
      copyPixels(frame.image, p, dib_->bits(), dib_->stride());
    holdsFrameBefore_ = true;
    HDC target = GetDC(window_);
    if (target == nullptr) exitWithError("cannot draw into the window: no device context");
    for (const PixelRect& p : damagePixels(frame)) {
      BitBlt(target, p.left, p.top, p.right - p.left, p.bottom - p.top, dib_->memory(), p.left,
             p.top, SRCCOPY);
    }
    ReleaseDC(window_, target);
  }

 private:
  // A new section where the frame does not fit or leaves most of it unused, of the frame's size
  // alone where memory is short; false if Windows will not make one.
  bool makeRoomFor(const Image& frame) {
    const Room room = roomFor(frame, dib_ ? dib_->room() : Room{});
    if (dib_ && room == dib_->room()) return true;
    dib_.reset();
    dib_ = DibSection::create(room);
    if (!dib_) dib_ = DibSection::create({frame.width(), frame.height()});
    holdsFrameBefore_ = false;
    return dib_ != nullptr;
  }

  SDL_Window* sdlWindow_;
  HWND window_;
  std::unique_ptr<DibSection> dib_;
  bool holdsFrameBefore_ = false;
  std::unique_ptr<Presenter> fallback_;
};

}  // namespace

std::unique_ptr<Presenter> dibSectionPresenter(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WINDOWS);
  if (!info) return nullptr;
  return std::make_unique<DibSectionPresenter>(window, info->info.win.window);
}

}  // namespace brindel::sdl
