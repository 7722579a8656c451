"""A screen reader's view of the program over AT-SPI, as Orca would get it: the objects by role
and name, their extents against the screen's pixels, the button's action, focus, and the events
a change sends.
  atspi_client.py SCREEN.ppm READY_FILE WIDTH HEIGHT [COUNT]
SCREEN.ppm is what the program drew, in the pixels its extents name (the screen on X11, the window
on Wayland), WIDTH x HEIGHT its window in pixels, COUNT what the count reads at the start (0 unless
given). Once the button has focus it writes READY_FILE, and expects the count to reach COUNT + 2 (a
Space pressed by the caller). Prints what it saw; exits 1 on the first thing that is not as it should be. Runs
with Debian's /usr/bin/python3, which has gi.
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def pump_until(condition, seconds=5.0):
    """Runs GLib's main context, where pyatspi delivers events, until condition() holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    def look():
        found[:] = [a for a in desktop if a is not None and a.name == name]
        return bool(found)
    if not pump_until(look, 10):
        fail("no application '%s' on the accessibility bus" % name)
    return found[0]


def find(root, role, name):
    match = pyatspi.findDescendant(
        root, lambda o: o.getRoleName() == role and o.name == name)
    if match is None:
        fail("no %s named '%s'" % (role, name))
    return match


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def extents(obj):
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        fail("%s is not an 8-bit binary PPM" % path)
    return int(fields[1]), int(fields[2]), fields[4]


def pixel(screen, x, y):
    width, _, rgb = screen
    i = 3 * (y * width + x)
    return rgb[i], rgb[i + 1], rgb[i + 2]


def main():
    screen_path, ready_path, window_width, window_height = sys.argv[1:5]
    start = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    screen = read_ppm(screen_path)
    app = find_application("Brindel Demo")
    frame = find(app, "frame", "Brindel Demo")
    heading = find(frame, "heading", "Brindel Demo Home Page")
    label = find(frame, "label", "You have pushed the button this many times:")
    count = find(frame, "label", str(start))
    button = find(frame, "push button", "Increment")
    print("found: application, frame, heading, label, count '%d', push button 'Increment'"
          % start)

    attributes = heading.getAttributes()
    if "level:1" not in attributes:
        fail("the heading's attributes are %s, without level 1" % attributes)
    if "live:polite" not in count.getAttributes():
        fail("the count is not a polite live region: %s" % count.getAttributes())
    if count.queryText().getText(0, -1) != str(start):
        fail("the count's text is not '%d'" % start)
    # The window opens with its button focused, as a native window opens with its first control.
    if not {"focusable", "focused"} <= states(button) or "active" not in states(frame):
        fail("states: button %s, frame %s" % (states(button), states(frame)))
    action = button.queryAction()
    if action.nActions != 1 or action.getName(0) != "click":
        fail("the button's actions are not one 'click'")

    # The extents name the pixels the user sees: the button is the theme's blue at its centre,
    # the window's frame is the window, and the texts lie within it.
    fx, fy, fw, fh = extents(frame)
    if (fw, fh) != (int(window_width), int(window_height)):
        fail("the frame is %dx%d, not the window's size" % (fw, fh))
    bx, by, bw, bh = extents(button)
    # Within a few levels: the click's ripple may still be fading out of the screenshot.
    blue = (0x21, 0x96, 0xF3)
    def near_blue(colour):
        return all(abs(a - b) <= 8 for a, b in zip(colour, blue))
    centre = pixel(screen, bx + bw // 2 + bw // 4, by + bh // 2)
    if not near_blue(centre):
        fail("beside the button's centre the screen shows %s, not the theme's blue" % (centre,))
    outside = pixel(screen, bx - 4, by + bh // 2)
    if near_blue(outside):
        fail("left of the button's extents the screen still shows the button")
    for name, obj in (("heading", heading), ("label", label), ("count", count)):
        x, y, w, h = extents(obj)
        if not (fx <= x and fy <= y and x + w <= fx + fw and y + h <= fy + fh and w > 0 and h > 0):
            fail("the %s's extents %s are not inside the frame's" % (name, (x, y, w, h)))
    print("extents: frame %dx%d at %d,%d; button %dx%d at %d,%d, blue on the screen"
          % (fw, fh, fx, fy, bw, bh, bx, by))

    events = []
    def heard(event):
        events.append((event.type, event.source.name if event.source else None,
                       str(event.any_data) if event.any_data is not None else ""))
    # A client that hears announcements and also notifications shown: it must not be told of the
    # count's change twice.
    kinds = ["object:text-changed", "object:property-change:accessible-name",
             "object:announcement", "object:state-changed:focused",
             "object:state-changed:showing"]
    for kind in kinds:
        pyatspi.Registry.registerEventListener(heard, kind)
    # The registry tells the program of new listeners on the bus, in its own time; a change made
    # before the program has heard is rightly told to nobody who listens for announcements.
    pump_until(lambda: False, 1.0)

    if not action.doAction(0):
        fail("the button's action was refused")
    pressed = str(start + 1)
    if not pump_until(lambda: count.name == pressed):
        fail("after the action the count reads '%s', not '%s'" % (count.name, pressed))
    wanted = [("object:text-changed:delete", str(start)), ("object:text-changed:insert", pressed),
              ("object:property-change:accessible-name", pressed), ("object:announcement", pressed)]
    # Each event carries the text it is about: the text removed, the text inserted, the new name.
    def all_heard():
        return all(any(t.startswith(kind) and data == text for t, _, data in events)
                   for kind, text in wanted)
    if not pump_until(all_heard):
        fail("after the action the events were %s" % events)
    pump_until(lambda: False, 0.5)
    shown = [e for e in events if e[0].startswith("object:state-changed:showing")]
    if shown:
        fail("a client that hears announcements was also shown a notification: %s" % shown)
    print("action: the count reads '%s'; heard text-changed delete and insert, the name's "
          "change and an announcement, and no notification" % pressed)

    if not button.queryComponent().grabFocus():
        fail("the button refused focus")
    pump_until(lambda: False, 0.5)
    if "focused" not in states(button):
        fail("after grabFocus the button is not focused: %s" % states(button))
    print("grabFocus: the button, focused since the window opened, keeps the focus")

    with open(ready_path, "w") as ready:
        ready.write("focused\n")
    spaced = str(start + 2)
    if not pump_until(lambda: count.name == spaced, 10):
        fail("after Space on the focused button the count reads '%s', not '%s'"
             % (count.name, spaced))
    print("Space: the count reads '%s'" % spaced)


if __name__ == "__main__":
    main()
