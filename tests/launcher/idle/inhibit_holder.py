#!/usr/bin/python3
# Holds an org.freedesktop.ScreenSaver inhibition on the session bus, as a
# video player would, for as long as it lives. SIGUSR1 releases it through
# UnInhibit and the holder stays on the bus. Writes the cookie to argv[1]
# once the inhibition is in place.
import signal
import sys
import time

import dbus

bus = dbus.SessionBus()
name = "org.freedesktop.ScreenSaver"
deadline = time.monotonic() + 30
while not bus.name_has_owner(name):
    if time.monotonic() > deadline:
        sys.exit("no owner of " + name)
    time.sleep(0.05)
iface = dbus.Interface(bus.get_object(name, "/org/freedesktop/ScreenSaver"), name)
cookie = int(iface.Inhibit("inhibit_holder", "a film"))
released = False


def release(signum, frame):
    global released
    released = True


signal.signal(signal.SIGUSR1, release)
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(cookie))
import os

os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while True:
    signal.pause()
    if released:
        iface.UnInhibit(dbus.UInt32(cookie))
        with open(sys.argv[1] + ".released", "w") as f:
            f.write("1")
        released = False
