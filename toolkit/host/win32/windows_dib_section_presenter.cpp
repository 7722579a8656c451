// Presenting on Windows through DIB sections the frames are painted in: BitBlt shows them from
// there, so a frame is never copied on this side, and a resize within a section's room to spare
// makes no new one (SDL's own window surface makes a new DIB section at every size the window
// takes). SDL keeps the window and its messages; this only draws into it, on the handle
// SDL_GetWindowWMInfo gives. Checked against SDL 2.26.5, whose window class has neither
// CS_HREDRAW nor CS_VREDRAW: a resize keeps the pixels that stay inside the window, and
// Windows' WM_PAINT for the rest comes as SDL_WINDOWEVENT_EXPOSED. tools/windows/test.sh
// compares the window's pixels with the headless frame.
#include <SDL_syswm.h>
#include <windows.h>

#include <algorithm>
#include <brindel/image.hpp>
#include <string>
#include <vector>

#include "present/presenter.hpp"
#include "present/retained_presenter.hpp"
#include "sdl/sdl_window.hpp"
#include "sdl/window_system.hpp"
#include "win32/win32_platform.hpp"

namespace brindel::sdl {

namespace {

// A top-down 32-bit DIB section selected into a memory DC of its own. Its rows are the width's
// 32-bit words apart, as cairo lays out an image's.
class DibSection {
 public:
  static std::unique_ptr<DibSection> create(int width, int height) {
    auto dib = std::unique_ptr<DibSection>(new DibSection());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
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

 private:
  DibSection() = default;

  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint8_t* bits_ = nullptr;
};

class DibSectionBacking final : public Backing, public PixelStorage {
 public:
  explicit DibSectionBacking(HWND window) : window_(window) {}

  PixelStorage* storage() override { return this; }

  std::uint8_t* allocate(int stride, int rows) override {
    auto dib = DibSection::create(stride / 4, rows);
    if (!dib) return nullptr;
    return sections_.emplace_back(std::move(dib))->bits();
  }
  void release(std::uint8_t* block) override {
    waitUntilWritable();
    std::erase_if(sections_, [&](const auto& dib) { return dib->bits() == block; });
  }
  // GDI batches its calls: the last frame's copies may still be reading a section.
  void waitUntilWritable() override { GdiFlush(); }

  bool show(const Image& frame, std::span<const PixelRect>,
            std::span<const PixelRect> shown) override {
    const DibSection* dib = sectionHolding(frame);
    if (dib == nullptr) return false;
    HDC target = GetDC(window_);
    if (target == nullptr) exitWithError("cannot draw into the window: no device context");
    for (const PixelRect& p : shown) {
      BitBlt(target, p.left, p.top, p.right - p.left, p.bottom - p.top, dib->memory(), p.left,
             p.top, SRCCOPY);
    }
    ReleaseDC(window_, target);
    return true;
  }

 private:
  const DibSection* sectionHolding(const Image& frame) const {
    for (const auto& dib : sections_) {
      if (dib->bits() == frame.data()) return dib.get();
    }
    return nullptr;
  }

  HWND window_;
  std::vector<std::unique_ptr<DibSection>> sections_;
};

}  // namespace

std::unique_ptr<Presenter> dibSectionPresenter(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WINDOWS);
  if (!info) return nullptr;
  return makeRetainedPresenter(window, std::make_unique<DibSectionBacking>(info->info.win.window));
}

}  // namespace brindel::sdl
