#!/usr/bin/env python3
"""A stand-in for the GNOME session manager on the test's session bus.

It owns org.gnome.SessionManager and answers the calls an application makes
to keep the session from ending: Inhibit, Uninhibit and IsInhibited. Each
call is written to the log named on the command line, one line each:

    ready                                  (the name is owned)
    inhibit COOKIE FLAGS WINDOW APP REASON
    uninhibit COOKIE
    isinhibited FLAGS

Usage: sessionmanager.py LOG
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"
INTERFACE = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="u" name="toplevel_xid" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="Uninhibit">
      <arg type="u" name="cookie" direction="in"/>
    </method>
    <method name="IsInhibited">
      <arg type="u" name="flags" direction="in"/>
      <arg type="b" name="inhibited" direction="out"/>
    </method>
  </interface>
</node>
"""


class SessionManager:
    def __init__(self, log):
        self.log = open(log, "a", encoding="utf-8")
        self.held = {}  # cookie -> flags
        self.next = 1

    def write(self, *fields):
        self.log.write(" ".join(str(f) for f in fields) + "\n")
        self.log.flush()

    def call(self, conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        if method == "Inhibit":
            app, window, reason, flags = args
            cookie = self.next
            self.next += 1
            self.held[cookie] = flags
            self.write("inhibit", cookie, flags, window, app, reason)
            invocation.return_value(GLib.Variant("(u)", (cookie,)))
        elif method == "Uninhibit":
            (cookie,) = args
            self.held.pop(cookie, None)
            self.write("uninhibit", cookie)
            invocation.return_value(None)
        elif method == "IsInhibited":
            (flags,) = args
            self.write("isinhibited", flags)
            held = any(f & flags for f in self.held.values())
            invocation.return_value(GLib.Variant("(b)", (held,)))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: sessionmanager.py LOG")
    manager = SessionManager(sys.argv[1])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    bus.register_object(PATH, info, manager.call, None, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        manager.write("ready")

    def lost(*_):
        sys.stderr.write("sessionmanager.py: %s is taken\n" % NAME)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()
    sys.exit(1)


if __name__ == "__main__":
    main()
