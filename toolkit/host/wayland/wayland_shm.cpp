/*
 * Finds and binds the compositor's wl_shm with a registry whose events go to a private queue, not
 * the default one, and ends the program if the compositor connection fails during that lookup.
 */
#include "wayland/wayland_shm.hpp"

#include <cstdint>
#include <cstring>

#include "sdl/sdl_window.hpp"

namespace brindel::sdl {

void exitWithLostConnection() {
  exitWithError("cannot draw into the window: the connection to the Wayland compositor failed");
}

wl_shm* bindShm(wl_display* display, wl_event_queue* queue) {
  // A proxy wrapper lets the registry be made on `queue` without moving the display itself; the
  // registry keeps the wrapper's queue, so the wrapper can go at once.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  static constexpr wl_registry_listener listener{
      .global =
          [](void* found, wl_registry* registry, std::uint32_t name, const char* interface,
             std::uint32_t) {
            if (std::strcmp(interface, wl_shm_interface.name) == 0) {
              *static_cast<wl_shm**>(found) =
                  static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            }
          },
      .global_remove = [](void*, wl_registry*, std::uint32_t) {}};
  wl_shm* shm = nullptr;
  wl_registry_add_listener(registry, &listener, &shm);
  // One round trip on the queue delivers the announced globals, so `shm` is set by now if wl_shm
  // was offered, and stays null otherwise.
  if (wl_display_roundtrip_queue(display, queue) < 0) exitWithLostConnection();
  wl_registry_destroy(registry);
  return shm;
}

}  // namespace brindel::sdl
