#!/usr/bin/python3
"""What the tests ask of the --mutter world over its session bus.

  mutter_session.py motion          the pointer moved, through RemoteDesktop
  mutter_session.py key KEYSYM      a key pressed and released (an X keysym)
                                    (both print the CLOCK_MONOTONIC
                                    nanoseconds when mutter had taken it)
  mutter_session.py shot OUT.ppm [CONNECTOR]
                                    a monitor's picture (the primary one's,
                                    or Meta-0, Meta-1... for the virtual
                                    ones), through ScreenCast and PipeWire,
                                    as a P6 file
  mutter_session.py session-manager STATE LOG
                                    owns org.gnome.SessionManager until
                                    killed: IsInhibited(flags) answers true
                                    when STATE holds "inhibit" and flags has
                                    8 (idle); each call's flags go to LOG
                                    as a line; STATE.ready appears once the
                                    name is owned
"""
import os
import subprocess
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MUTTER = 'org.gnome.Mutter.'


def remote_session(bus):
    rd = dbus.Interface(bus.get_object(MUTTER + 'RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop'),
                        MUTTER + 'RemoteDesktop')
    path = rd.CreateSession()
    session = dbus.Interface(bus.get_object(MUTTER + 'RemoteDesktop', path),
                             MUTTER + 'RemoteDesktop.Session')
    session.Start()
    return session


def motion():
    session = remote_session(dbus.SessionBus())
    session.NotifyPointerMotionRelative(dbus.Double(7), dbus.Double(5))
    print(time.monotonic_ns(), flush=True)
    session.Stop()


def key(keysym):
    session = remote_session(dbus.SessionBus())
    session.NotifyKeyboardKeysym(dbus.UInt32(keysym), True)
    session.NotifyKeyboardKeysym(dbus.UInt32(keysym), False)
    print(time.monotonic_ns(), flush=True)
    session.Stop()


def shot(out, connector=''):
    from PIL import Image
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    sc = dbus.Interface(bus.get_object(MUTTER + 'ScreenCast', '/org/gnome/Mutter/ScreenCast'),
                        MUTTER + 'ScreenCast')
    path = sc.CreateSession(dbus.Dictionary({}, signature='sv'))
    session = dbus.Interface(bus.get_object(MUTTER + 'ScreenCast', path), MUTTER + 'ScreenCast.Session')
    stream_path = session.RecordMonitor(connector, dbus.Dictionary({}, signature='sv'))
    stream = dbus.Interface(bus.get_object(MUTTER + 'ScreenCast', stream_path),
                            MUTTER + 'ScreenCast.Stream')
    loop = GLib.MainLoop()
    result = {'rc': 1}
    png = out + '.png'

    def added(node):
        try:
            r = subprocess.run(['gst-launch-1.0', '-q', 'pipewiresrc', 'path=%d' % node, 'num-buffers=1',
                                '!', 'videoconvert', '!', 'pngenc', '!', 'filesink', 'location=' + png],
                               timeout=20, stdout=subprocess.DEVNULL)
            result['rc'] = r.returncode
        except subprocess.TimeoutExpired:
            pass
        loop.quit()

    stream.connect_to_signal('PipeWireStreamAdded', added)
    session.Start()
    GLib.timeout_add(25000, loop.quit)
    loop.run()
    session.Stop()
    if result['rc'] != 0:
        return 1
    Image.open(png).convert('RGB').save(out + '.part', 'PPM')
    os.rename(out + '.part', out)
    os.remove(png)
    return 0


class SessionManager(dbus.service.Object):
    def __init__(self, bus, state, log):
        super().__init__(bus, '/org/gnome/SessionManager')
        self.state, self.log = state, log

    @dbus.service.method('org.gnome.SessionManager', in_signature='u', out_signature='b')
    def IsInhibited(self, flags):
        with open(self.log, 'a') as f:
            f.write('%d\n' % flags)
        try:
            with open(self.state) as f:
                inhibit = f.read().strip() == 'inhibit'
        except OSError:
            inhibit = False
        return bool(inhibit and flags & 8)


def session_manager(state, log):
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName('org.gnome.SessionManager', bus)
    manager = SessionManager(bus, state, log)
    open(state + '.ready', 'w').close()
    GLib.MainLoop().run()
    del name, manager


def main(argv):
    if len(argv) == 2 and argv[1] == 'motion':
        motion()
    elif len(argv) == 3 and argv[1] == 'key':
        key(int(argv[2], 0))
    elif len(argv) in (3, 4) and argv[1] == 'shot':
        return shot(*argv[2:])
    elif len(argv) == 4 and argv[1] == 'session-manager':
        session_manager(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
