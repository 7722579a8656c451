#pragma once

#include <memory>
#include <vector>

#include "sdl/platform.hpp"

namespace brindel::sdl {

// SDL's X11 driver's row of the platform table (sdl/platform.cpp). Each needs the window, or the
// video subsystem, on that driver.

// Before the window exists: has SDL make it with a visual whose pixels the frames can be drawn
// in, or ends the program saying that the server offers none.
void chooseWindowVisual();

// A wait that sleeps on the X connection itself, with what SDL is asked to leave out there.
std::unique_ptr<EventWait> x11ConnectionWait(SDL_Window* window);

// X11's shared memory (MIT-SHM): one image the server reads the window's pixels from, kept
// across sizes. None where the server cannot share memory with this process (a remote display,
// a server without the extension, a visual other than 24-bit).
std::unique_ptr<Presenter> x11SharedMemoryPresenter(SDL_Window* window);

// The desktop's scale: the XSETTINGS manager's window scale where it gives one, and otherwise
// Xft.dpi from the root window's resources, which desktops set for every toolkit (96 dots per
// inch is 100%; 144 is 150%), both watched for changes.
std::unique_ptr<ScaleSource> x11DesktopScale();

// Where the user's preferences are read on X11, the one that decides first first: the desktop's
// XSETTINGS manager. Before the window exists, since it also hands the desktop's pointer theme
// to the cursors SDL makes.
std::vector<std::unique_ptr<PreferenceSource>> x11PreferenceSources();

// The window manager's resize requests (_NET_WM_SYNC_REQUEST), answered on an X SYNC counter;
// none where the server has no SYNC extension.
std::unique_ptr<ResizeSync> x11ResizeSync(SDL_Window* window);

// The desktop's startup notification, where a launcher gave the program an id for it.
std::unique_ptr<LaunchFeedback> x11StartupNotification(SDL_Window* window);

}  // namespace brindel::sdl
