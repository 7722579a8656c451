// Presenting on X11 through shared memory (MIT-SHM), with one image kept across sizes: SDL's own
// window surface makes a new shared segment, attaches it to the server and fills it at every size
// the window takes, which is most of what a resize costs. SDL keeps the window and its events;
// this only draws into it, on the connection SDL_GetWindowWMInfo gives.
//
// Checked against SDL 2.26.5. What it relies on: SDL reads the same connection and drops events
// it does not know, the server's completion events among them, so a completion may be gone by
// the time this waits for it; tests/e2e/stress_test.sh resizes the real window through many
// sizes and compares the screen with the headless frame at each.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <brindel/image.hpp>
#include <optional>
#include <string>

#include "present/presenter.hpp"
#include "present/retained_frame.hpp"
#include "sdl/sdl_window.hpp"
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
  static std::unique_ptr<SharedImage> create(Display* display, const XWindowAttributes& window,
                                             Room room) {
    auto shared = std::unique_ptr<SharedImage>(new SharedImage(display));
    shared->image_ = XShmCreateImage(
        display, window.visual, static_cast<unsigned>(window.depth), ZPixmap, nullptr,
        &shared->segment_, static_cast<unsigned>(room.width), static_cast<unsigned>(room.height));
    if (shared->image_ == nullptr || !takesFramesAsTheyAre(*shared->image_, *window.visual) ||
        !shared->share())
      return nullptr;
    return shared;
  }
  ~SharedImage() {
    if (attached_) {
      XShmDetach(display_, &segment_);
      // The server lets go of the segment before this process does.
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
  std::uint8_t* pixels() { return reinterpret_cast<std::uint8_t*>(image_->data); }
  Room room() const { return {image_->width, image_->height}; }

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

class SharedMemoryPresenter final : public Presenter {
 public:
  SharedMemoryPresenter(SDL_Window* sdlWindow, Display* display, ::Window window,
                        const XWindowAttributes& attributes, std::unique_ptr<SharedImage> image)
      : sdlWindow_(sdlWindow),
        display_(display),
        window_(window),
        attributes_(attributes),
        completion_(XShmGetEventBase(display) + ShmCompletion),
        gc_(XCreateGC(display, window, 0, nullptr)),
        image_(std::move(image)) {}
  ~SharedMemoryPresenter() override {
    waitUntilServerRead();
    image_.reset();
    XFreeGC(display_, gc_);
  }
  SharedMemoryPresenter(const SharedMemoryPresenter&) = delete;
  SharedMemoryPresenter& operator=(const SharedMemoryPresenter&) = delete;

  void present(const Frame& frame) override {
    if (fallback_) return fallback_->present(frame);
    waitUntilServerRead();
    if (!makeRoomFor(frame.image)) return handOver(frame);
    for (const PixelRect& p : pixelsToCopy(frame, holdsFrameBefore_))
      copyPixels(frame.image, p, image_->pixels(), image_->image().bytes_per_line);
    holdsFrameBefore_ = true;
    for (const PixelRect& p : damagePixels(frame)) {
      const auto w = static_cast<unsigned>(p.right - p.left);
      const auto h = static_cast<unsigned>(p.bottom - p.top);
      pendingPut_ = NextRequest(display_);
      XShmPutImage(display_, window_, gc_, &image_->image(), p.left, p.top, p.left, p.top, w, h,
                   True);
    }
    XFlush(display_);
  }

 private:
  // A new image where the frame does not fit or leaves most of it unused, of the frame's size
  // alone where memory is short; false if the server will not share one any more, or no memory
  // can be had for one.
  bool makeRoomFor(const Image& frame) {
    const Room room = roomFor(frame, image_->room());
    if (room == image_->room()) return true;
    image_.reset();
    image_ = SharedImage::create(display_, attributes_, room);
    if (!image_)
      image_ = SharedImage::create(display_, attributes_, {frame.width(), frame.height()});
    holdsFrameBefore_ = false;
    return image_ != nullptr;
  }

  // From now on SDL's window surface presents, starting with the whole of this frame; it ends the
  // program with SDL's reason if it cannot have one either.
  void handOver(const Frame& frame) {
    fallback_ = makeSurfacePresenter(sdlWindow_);
    presentWhole(*fallback_, frame);
  }

  // The server reads the image after the request that shows it, so the image is not written
  // again before then. It says when it is done with a completion event, unless SDL has read and
  // dropped that already; the serial of whatever was read last says so then, as every event and
  // reply comes after the requests before it. Other events this reads wait in Xlib's queue for
  // SDL, which the host's wait looks at before it sleeps.
  void waitUntilServerRead() {
    if (!pendingPut_) return;
    XEvent event;
    while (LastKnownRequestProcessed(display_) < *pendingPut_)
      XIfEvent(display_, &event, isCompletion, reinterpret_cast<XPointer>(this));
    pendingPut_.reset();
  }

  static Bool isCompletion(Display*, XEvent* event, XPointer self) {
    const auto* presenter = reinterpret_cast<const SharedMemoryPresenter*>(self);
    return event->type == presenter->completion_ &&
           reinterpret_cast<const XShmCompletionEvent*>(event)->drawable == presenter->window_;
  }

  SDL_Window* sdlWindow_;
  Display* display_;
  ::Window window_;
  XWindowAttributes attributes_;
  int completion_;
  GC gc_;
  std::unique_ptr<SharedImage> image_;
  bool holdsFrameBefore_ = false;
  std::optional<unsigned long> pendingPut_;
  std::unique_ptr<Presenter> fallback_;
};

}  // namespace

std::unique_ptr<Presenter> x11SharedMemoryPresenter(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_X11);
  if (!info) return nullptr;
  Display* display = info->info.x11.display;
  if (!XShmQueryExtension(display)) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info->info.x11.window, &attributes)) return nullptr;
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  auto image = SharedImage::create(display, attributes, {std::max(width, 1), std::max(height, 1)});
  if (!image) return nullptr;
  return std::make_unique<SharedMemoryPresenter>(window, display, info->info.x11.window, attributes,
                                                 std::move(image));
}

}  // namespace brindel::sdl
