#!/usr/bin/python3
# A desktop notification service for tests: it answers Notify on the session
# bus with numbers counting from 1 (or the number to replace) and writes
# every call as one line of JSON to the file it is given.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = 'org.freedesktop.Notifications'


class Notifications(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, '/org/freedesktop/Notifications')
        self.log = log
        self.last = 0

    @dbus.service.method(INTERFACE, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        if not replaces:
            self.last += 1
        with open(self.log, 'a', encoding='utf-8') as f:
            f.write(json.dumps({'app': str(app), 'replaces': int(replaces), 'icon': str(icon),
                                'summary': str(summary), 'body': str(body),
                                'desktop-entry': str(hints.get('desktop-entry', ''))},
                               ensure_ascii=False) + '\n')
        return int(replaces) or self.last

    @dbus.service.method(INTERFACE, out_signature='as')
    def GetCapabilities(self):
        return ['body', 'body-markup']

    @dbus.service.method(INTERFACE, out_signature='ssss')
    def GetServerInformation(self):
        return ('stand-in', 'tests', '1', '1.2')


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
service = Notifications(bus, sys.argv[1])
name = dbus.service.BusName(INTERFACE, bus)
print('ready', flush=True)
GLib.MainLoop().run()
