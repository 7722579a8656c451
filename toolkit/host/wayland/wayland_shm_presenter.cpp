// Presenting on SDL's Wayland driver, which offers no window surface: the frame's pixels go into
// shared-memory buffers (wl_shm) that are attached to the window's own wl_surface. The
// compositor holds each buffer until it lets it go, so the frames are painted in the image's own
// memory and each buffer is brought up to date with what the frames repainted, row by row, before
// it is shown again.
//
// Why not an SDL_Renderer texture: the toolkit draws on the CPU, and wl_shm is the protocol's own
// way of handing such pixels to the compositor, in cairo's very layout, one memcpy per damaged
// row. A renderer would send every frame through GL: after a swap the back buffer's contents are
// undefined, so the whole window is drawn again however little changed; the swap waits for the
// compositor's frame callback unless vsync is turned off; and where GL is software (no GPU, a
// virtual machine) each frame costs a full-window rasterisation on the UI thread.
//
// Checked against SDL 2.26.5, which this relies on in three ways; tests/e2e/wayland_test.sh fails
// when an update breaks any of them:
// - SDL attaches no buffer to the surface itself. Every Wayland window it makes has an EGL
//   surface on it, but EGL attaches only in SDL_GL_SwapWindow, which nothing here calls.
// - With SDL_WINDOW_ALLOW_HIGHDPI, SDL sets the surface's buffer scale to its output's scale, and
//   SDL_GetWindowSizeInPixels reports the buffer size that goes with it; the toolkit draws at
//   that size, so a buffer of the frame's size shows one pixel per device pixel.
// - SDL reads the connection and dispatches only the default queue. The buffers' release events
//   come on a queue of this presenter's and are dispatched here, on the UI thread, so SDL never
//   calls into this file.
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <bit>
#include <brindel/image.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "present/presenter.hpp"
#include "present/retained_presenter.hpp"
#include "sdl/sdl_window.hpp"
#include "sdl/window_system.hpp"
#include "wayland/wayland_platform.hpp"
#include "wayland/wayland_shm.hpp"

namespace brindel::sdl {

namespace {

// wl_shm's formats are little-endian words; cairo's ARGB32 is a native one.
static_assert(std::endian::native == std::endian::little,
              "WL_SHM_FORMAT_XRGB8888 matches cairo's ARGB32 only on little-endian machines");

// The compositor holds the buffer it shows and may still be reading the one before; a third lets
// a frame be drawn without waiting for either. More would only be memory.
constexpr std::size_t maxBuffers = 3;
// Past this many rectangles, a buffer that fell behind is brought up to date whole.
constexpr std::size_t maxBehindRects = 32;

[[noreturn]] void exitWithSystemError(const std::string& what) {
  exitWithError("cannot draw into the window: " + what + " (" + std::strerror(errno) + ")");
}

// One wl_buffer over memory of its own, and where its pixels are older than the last frame's.
class ShmBuffer {
 public:
  ShmBuffer(wl_shm* shm, int width, int height)
      : width_(width), height_(height), bytes_(static_cast<std::size_t>(width) * 4 * height) {
    // Failures end the program, descriptor and all, so nothing is closed on the way out.
    const int memory = memfd_create("brindel-frame", MFD_CLOEXEC);
    if (memory < 0 || ftruncate(memory, static_cast<off_t>(bytes_)) != 0) {
      exitWithSystemError("no shared memory for a frame");
    }
    void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
    if (mapped == MAP_FAILED) exitWithSystemError("cannot map a frame's shared memory");
    pixels_ = static_cast<std::uint8_t*>(mapped);
    // The compositor maps the memory through its own descriptor; the pool is only the way there.
    // A frame is at most 256 MiB (FrameLoop's bound), within the pool's 32-bit size.
    wl_shm_pool* pool = wl_shm_create_pool(shm, memory, static_cast<std::int32_t>(bytes_));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(memory);
    wl_buffer_add_listener(buffer_, &listener, this);
    behind_.push_back({0, 0, width, height});
  }
  ~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    munmap(pixels_, bytes_);
  }
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* handle() const { return buffer_; }
  bool fits(const Image& image) const {
    return image.width() == width_ && image.height() == height_;
  }
  // Whether the compositor may still read it: from its attachment until its release.
  bool busy() const { return busy_; }
  void markAttached() { busy_ = true; }

  // Another buffer shows `image`, whose pixels `changed`; this one's pixels there are now old.
  // One of another size lingers only until the compositor releases it, and is drawn whole if the
  // window returns to its size before then.
  void fallBehind(const Image& image, std::span<const PixelRect> changed) {
    if (fits(image)) behind_.insert(behind_.end(), changed.begin(), changed.end());
    if (!fits(image) || behind_.size() > maxBehindRects) behind_.assign({{0, 0, width_, height_}});
  }

  // Copies from `image` what changed since this buffer was last shown, and `changed`.
  void catchUp(const Image& image, std::span<const PixelRect> changed) {
    fallBehind(image, changed);
    for (const PixelRect& r : behind_) copyRect(image, r);
    behind_.clear();
  }

 private:
  void copyRect(const Image& image, PixelRect r) {
    const auto rowBytes = static_cast<std::size_t>(r.right - r.left) * 4;
    for (int y = r.top; y < r.bottom; ++y) {
      std::memcpy(pixels_ + (static_cast<std::size_t>(y) * width_ + r.left) * 4,
                  image.data() + static_cast<std::ptrdiff_t>(y) * image.stride() + r.left * 4,
                  rowBytes);
    }
  }

  static void released(void* self, wl_buffer*) { static_cast<ShmBuffer*>(self)->busy_ = false; }
  static const wl_buffer_listener listener;

  int width_;
  int height_;
  std::size_t bytes_;
  std::uint8_t* pixels_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
  std::vector<PixelRect> behind_;
};

const wl_buffer_listener ShmBuffer::listener{.release = &ShmBuffer::released};

class WaylandShmBacking final : public Backing {
 public:
  WaylandShmBacking(wl_display* display, wl_surface* surface)
      : display_(display), surface_(surface), queue_(wl_display_create_queue(display)) {
    shm_ = bindShm(display_, queue_);
    if (shm_ == nullptr) {
      exitWithError("cannot draw into the window: the Wayland compositor offers no wl_shm");
    }
  }
  ~WaylandShmBacking() override {
    buffers_.clear();
    wl_shm_destroy(shm_);
    wl_event_queue_destroy(queue_);
  }
  WaylandShmBacking(const WaylandShmBacking&) = delete;
  WaylandShmBacking& operator=(const WaylandShmBacking&) = delete;

  PixelStorage* storage() override { return nullptr; }

  bool show(const Image& frame, std::span<const PixelRect> changed,
            std::span<const PixelRect> shown) override {
    ShmBuffer& target = freeBufferFor(frame);
    for (const auto& other : buffers_) {
      if (other.get() != &target) other->fallBehind(frame, changed);
    }
    target.catchUp(frame, changed);
    wl_surface_attach(surface_, target.handle(), 0, 0);
    markDamaged(frame, shown);
    target.markAttached();
    wl_surface_commit(surface_);
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) exitWithLostConnection();
    return true;
  }

 private:
  // A buffer of the image's size the compositor is done with, waiting for one if need be.
  ShmBuffer& freeBufferFor(const Image& image) {
    for (;;) {
      if (wl_display_dispatch_queue_pending(display_, queue_) < 0) exitWithLostConnection();
      // Buffers of an old size go once the compositor lets them go.
      std::erase_if(buffers_, [&](const auto& b) { return !b->busy() && !b->fits(image); });
      for (const auto& b : buffers_) {
        if (!b->busy() && b->fits(image)) return *b;
      }
      if (buffers_.size() < maxBuffers) {
        return *buffers_.emplace_back(
            std::make_unique<ShmBuffer>(shm_, image.width(), image.height()));
      }
      // The compositor releases a buffer once a later one replaces it, so this ends soon.
      if (wl_display_dispatch_queue(display_, queue_) < 0) exitWithLostConnection();
    }
  }

  // SDL 2.26.5 itself damages the whole surface after each frame callback, so compositors mostly
  // repaint the whole window anyway; this damage is what is right should SDL stop doing that.
  // A buffer of another size than the last one shown is all new to the compositor.
  void markDamaged(const Image& frame, std::span<const PixelRect> damage) {
    const bool resized = frame.width() != shownWidth_ || frame.height() != shownHeight_;
    shownWidth_ = frame.width();
    shownHeight_ = frame.height();
    if (resized || wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) <
                       WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      // Older compositors take damage only in the surface's coordinates, which a buffer scale
      // divides; the whole surface is simpler than rounding each rectangle out.
      wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
      return;
    }
    for (const PixelRect& r : damage) {
      wl_surface_damage_buffer(surface_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
  }

  wl_display* display_;
  wl_surface* surface_;
  wl_event_queue* queue_;
  wl_shm* shm_ = nullptr;
  // Owned one by one: each is its own release listener's data, so it must not move.
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> waylandSharedMemoryPresenter(SDL_Window* window) {
  const std::optional<SDL_SysWMinfo> info = windowSystemInfo(window, SDL_SYSWM_WAYLAND);
  if (!info) return nullptr;
  return makeRetainedPresenter(
      window, std::make_unique<WaylandShmBacking>(info->info.wl.display, info->info.wl.surface));
}

}  // namespace brindel::sdl
