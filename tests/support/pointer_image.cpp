// Prints the size of the pointer's image as the X server shows it now, as WIDTHxHEIGHT: which
// cursor theme size a program's cursors were loaded at.
//   pointer-image
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "pointer-image: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0;
  XFixesCursorImage* image =
      XFixesQueryExtension(display, &event, &error) ? XFixesGetCursorImage(display) : nullptr;
  if (image == nullptr) {
    std::fprintf(stderr, "pointer-image: the server does not show the pointer's image\n");
    XCloseDisplay(display);
    return 1;
  }
  std::printf("%dx%d\n", image->width, image->height);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
