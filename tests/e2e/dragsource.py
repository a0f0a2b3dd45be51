#!/usr/bin/python3
# A small window that drags a file: an XDND source for the end-to-end
# tests. Usage: dragsource.py FILE. The window is titled "dragsource" and
# offers FILE as text/uri-list to whatever a drag from it drops on.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

uri = Gio.File.new_for_path(sys.argv[1]).get_uri()
window = Gtk.Window(title="dragsource")
window.set_default_size(200, 120)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()
box.connect("drag-data-get", lambda w, ctx, data, info, time: data.set_uris([uri]))
box.connect("drag-end", lambda *a: print("drag ended", flush=True))
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.move(300, 300)
Gtk.main()
