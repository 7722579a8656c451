"""Stands in for an accessibility bus launcher that has hung: it owns org.a11y.Bus on the session
bus and never answers GetAddress. Writes READY_FILE once it owns the name.
  hung_a11y_bus.py READY_FILE          (run with Debian's /usr/bin/python3, which has gi)
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node><interface name="org.a11y.Bus">
  <method name="GetAddress"><arg type="s" direction="out"/></method>
</interface></node>
"""
unanswered = []


def called(connection, sender, path, interface, method, parameters, invocation):
    unanswered.append(invocation)  # kept, so that the call is neither answered nor failed


def owned(connection, name):
    with open(sys.argv[1], "w") as ready:
        ready.write("owned\n")


def acquired(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/a11y/bus", info, called, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE,
                 acquired, owned, None)
GLib.MainLoop().run()
