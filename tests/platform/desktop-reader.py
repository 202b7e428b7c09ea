#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What a GLib/GTK desktop reads of the user's menu: the tests' real reader.

  desktop-reader.py list                 one line per application: id TAB name TAB icon
  desktop-reader.py icon NAME SIZE       the file the icon theme gives for NAME, and
                                         WIDTHxHEIGHT as gdk-pixbuf decodes it
  desktop-reader.py launch FILE          launches the entry FILE as a menu does
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402


def main(args):
    if args[:1] == ["list"]:
        for app in Gio.AppInfo.get_all():
            icon = app.get_icon()
            print("%s\t%s\t%s" % (app.get_id(), app.get_name(), icon.to_string() if icon else ""))
        return 0
    if args[:1] == ["icon"] and len(args) == 3:
        gi.require_version("Gtk", "3.0")
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf, Gtk

        theme = Gtk.IconTheme.new()
        found = theme.lookup_icon(args[1], int(args[2]), 0)
        if found is None or not found.get_filename():
            print("not found")
            return 1
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(found.get_filename())
        print("%s\t%dx%d" % (found.get_filename(), pixbuf.get_width(), pixbuf.get_height()))
        return 0
    if args[:1] == ["launch"] and len(args) == 2:
        app = Gio.DesktopAppInfo.new_from_filename(args[1])
        if app is None:
            print("Unable to load application information")
            return 1
        return 0 if app.launch([], None) else 1
    print(__doc__)
    return 2


sys.exit(main(sys.argv[1:]))
