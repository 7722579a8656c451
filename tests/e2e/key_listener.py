"""A screen reader's key listener on the accessibility registry, as Orca registers its own: every
key, pressed or released, heard synchronously and never consumed. Writes READY_FILE once
registered, and appends each key it hears to HEARD_FILE, one "press NAME" or "release NAME" a
line, as soon as it hears it.
  key_listener.py READY_FILE HEARD_FILE   (run with Debian's /usr/bin/python3, which has pyatspi)
"""
import sys

import pyatspi

heard = open(sys.argv[2], "a", buffering=1, encoding="utf-8")


def on_key(event):
    kind = "press" if event.type == pyatspi.KEY_PRESSED_EVENT else "release"
    heard.write("%s %s\n" % (kind, event.event_string))
    return False


pyatspi.Registry.registerKeystrokeListener(
    on_key, mask=pyatspi.allModifiers(),
    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
    synchronous=True, preemptive=True)
with open(sys.argv[1], "w") as ready:
    ready.write("registered\n")
pyatspi.Registry.start()
