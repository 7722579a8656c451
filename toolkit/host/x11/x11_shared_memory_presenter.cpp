// Presenting on X11 through shared memory (MIT-SHM): the frames are painted straight into images
// the server reads the window's pixels from, so a frame is never copied on this side, and a
// resize within an image's room to spare costs no new segment (SDL's own window surface makes,
// attaches and fills a new one at every size).
//
// The images live on a connection of this presenter's own, to the same server and window. SDL
// reads its connection and drops the events it does not know; on a connection of its own this
// waits for the server without reading SDL's events or losing its own, and nothing it does
// leaves events in Xlib's queue for SDL's wait to find. Checked against SDL 2.26.5, which leaves
// the window's bit gravity at X's ForgetGravity: a resize loses the window's pixels and the
// server sends an Expose for all of it, which SDL passes on as SDL_WINDOWEVENT_EXPOSED
// (tests/event_wait_test.cpp fails if that stops). tests/e2e/stress_test.sh resizes the real
// window through many sizes and compares the screen with the headless frame at each.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <brindel/image.hpp>
#include <optional>
#include <string>
#include <vector>

#include "present/presenter.hpp"
#include "present/retained_presenter.hpp"
#include "sdl/window_system.hpp"
#include "x11/x11_platform.hpp"

namespace brindel::sdl {

namespace {

// X reports a refused attach later, to the one error handler the process has.
bool attachRefused = false;
int noteRefusal(Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

// The visual's pixels are the frame's words: 32 bits, 0x00RRGGBB, in this machine's byte order.
bool takesFramesAsTheyAre(const XImage& image, const Visual& visual) {
  const int nativeOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  return image.bits_per_pixel == 32 && image.byte_order == nativeOrder &&
         visual.red_mask == 0xFF0000 && visual.green_mask == 0x00FF00 &&
         visual.blue_mask == 0x0000FF;
}

// One image in a shared segment, attached to the server for as long as it lives.
class SharedImage {
 public:
  // Rows `stride` bytes apart, as the frame's image has them; none where the server will not
  // share the memory or lays its rows out otherwise.
  static std::unique_ptr<SharedImage> create(Display* display, const XWindowAttributes& window,
                                             int stride, int rows) {
    auto shared = std::unique_ptr<SharedImage>(new SharedImage(display));
    shared->image_ = XShmCreateImage(
        display, window.visual, static_cast<unsigned>(window.depth), ZPixmap, nullptr,
        &shared->segment_, static_cast<unsigned>(stride / 4), static_cast<unsigned>(rows));
    if (shared->image_ == nullptr || !takesFramesAsTheyAre(*shared->image_, *window.visual) ||
        shared->image_->bytes_per_line != stride || !shared->share())
      return nullptr;
    return shared;
  }
  ~SharedImage() {
    if (attached_) {
      XShmDetach(display_, &segment_);
      // The server lets go of the segment, having read it for every put before, before this
      // process does.
      XSync(display_, False);
    }
    if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
    if (image_ != nullptr) {
      image_->data = nullptr;  // the segment's, not Xlib's to free
      XDestroyImage(image_);
    }
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  XImage& image() { return *image_; }
  std::uint8_t* pixels() const { return reinterpret_cast<std::uint8_t*>(image_->data); }

 private:
  explicit SharedImage(Display* display) : display_(display) {}

  bool share() {
    const auto bytes = static_cast<std::size_t>(image_->bytes_per_line) * image_->height;
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return false;
    void* address = shmat(segment_.shmid, nullptr, 0);
    if (address != reinterpret_cast<void*>(-1)) segment_.shmaddr = static_cast<char*>(address);
    image_->data = segment_.shmaddr;
    segment_.readOnly = False;
    if (segment_.shmaddr != nullptr) attached_ = attach();
    // Marked for removal at once, the segment goes when both sides let go, however this ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    return attached_;
  }

  // A server on another machine, or one that may not read this process's memory, refuses.
  bool attach() {
    XSync(display_, False);
    attachRefused = false;
    auto* previous = XSetErrorHandler(noteRefusal);
    const bool sent = XShmAttach(display_, &segment_) != 0;
    XSync(display_, False);
    XSetErrorHandler(previous);
    return sent && !attachRefused;
  }

  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

// The connection, the window as it looks from it, and the images the frames live in.
class SharedMemoryBacking final : public Backing, public PixelStorage {
 public:
  SharedMemoryBacking(Display* display, ::Window window, const XWindowAttributes& attributes)
      : display_(display),
        window_(window),
        attributes_(attributes),
        gc_(XCreateGC(display, window, 0, nullptr)) {}
  ~SharedMemoryBacking() override {
    // The frame loop, and with it every frame, has gone by now.
    images_.clear();
    XFreeGC(display_, gc_);
    XCloseDisplay(display_);
  }
  SharedMemoryBacking(const SharedMemoryBacking&) = delete;
  SharedMemoryBacking& operator=(const SharedMemoryBacking&) = delete;

  PixelStorage* storage() override { return this; }

  std::uint8_t* allocate(int stride, int rows) override {
    auto image = SharedImage::create(display_, attributes_, stride, rows);
    if (!image) return nullptr;
    return images_.emplace_back(std::move(image))->pixels();
  }
  void release(std::uint8_t* block) override {
    std::erase_if(images_, [&](const auto& image) { return image->pixels() == block; });
  }
  // The server reads an image while it carries out the put that shows it, and then sends a
  // completion event; every event carries the serial of the last request the server carried out.
  // Nothing else comes on this connection, so the events are read until the last put's, which
  // has mostly come by the time the next frame is painted: a read, and no trip to the server.
  void waitUntilWritable() override {
    if (!lastPut_) return;
    XEvent event;
    while (LastKnownRequestProcessed(display_) < *lastPut_) XNextEvent(display_, &event);
    while (QLength(display_) > 0) XNextEvent(display_, &event);
    lastPut_.reset();
  }

  bool show(const Image& frame, std::span<const PixelRect>,
            std::span<const PixelRect> shown) override {
    SharedImage* image = imageHolding(frame);
    if (image == nullptr) return false;
    for (const PixelRect& p : shown) {
      const auto w = static_cast<unsigned>(p.right - p.left);
      const auto h = static_cast<unsigned>(p.bottom - p.top);
      lastPut_ = NextRequest(display_);
      XShmPutImage(display_, window_, gc_, &image->image(), p.left, p.top, p.left, p.top, w, h,
                   True);
    }
    XFlush(display_);
    return true;
  }

 private:
  SharedImage* imageHolding(const Image& frame) const {
    for (const auto& image : images_) {
      if (image->pixels() == frame.data()) return image.get();
    }
    return nullptr;
  }

  Display* display_;
  ::Window window_;
  XWindowAttributes attributes_;
  GC gc_;
  std::vector<std::unique_ptr<SharedImage>> images_;
  std::optional<unsigned long> lastPut_;
};

// A connection of the presenter's own to SDL's server, if the server shares memory with this
// process: a small image tries it.
std::unique_ptr<SharedMemoryBacking> backingFor(Display* sdlDisplay, ::Window window) {
  Display* display = XOpenDisplay(DisplayString(sdlDisplay));
  if (display == nullptr) return nullptr;
  XWindowAttributes attributes;
  if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, window, &attributes) ||
      !SharedImage::create(display, attributes, 4, 1)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<SharedMemoryBacking>(display, window, attributes);
}

}  // namespace

std::unique_ptr<Presenter> x11SharedMemoryPresenter(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return nullptr;
  auto backing = backingFor(info->info.x11.display, info->info.x11.window);
  if (!backing) return nullptr;
  return makeRetainedPresenter(window, std::move(backing));
}

}  // namespace brindel::sdl
