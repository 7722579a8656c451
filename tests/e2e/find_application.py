"""Whether an application of a name is on the accessibility bus, as a screen reader started now
finds it: exits 0 once the registry lists it with its window's frame named the same, 1 if it does
not within SECONDS.
  find_application.py NAME SECONDS   (run with Debian's /usr/bin/python3, which has pyatspi)
"""
import sys
import time

import pyatspi

name, seconds = sys.argv[1], float(sys.argv[2])
end = time.monotonic() + seconds
while True:
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in desktop:
            if application is not None and application.name == name and any(
                    child.getRoleName() == "frame" and child.name == name
                    for child in application):
                print("found '%s' with its frame" % name)
                sys.exit(0)
    except Exception as error:  # a registry that is starting answers with errors for a moment
        print("not yet: %s" % error)
    if time.monotonic() > end:
        print("no application '%s' on the accessibility bus in %g s" % (name, seconds))
        sys.exit(1)
    time.sleep(0.2)
