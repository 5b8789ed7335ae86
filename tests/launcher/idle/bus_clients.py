#!/usr/bin/python3
"""Other programs on the session bus, as the idle watcher meets them.

  bus_clients.py steal COOKIEFILE      another caller's UnInhibit of the
                                       cookie in COOKIEFILE; prints
                                       "refused" or "released"
  bus_clients.py flood CALLERS EACH OUT
                                       CALLERS connections each asking
                                       Inhibit EACH times; OUT gets one line
                                       "granted N refused M" once all have
                                       asked; the connections stay until
                                       killed
  bus_clients.py owners STATE          owns org.freedesktop.ScreenSaver
                                       (cookies kept to itself, as a
                                       desktop's own does), Plasma's
                                       PolicyAgent and
                                       org.freedesktop.PowerManagement until
                                       killed: the first answers
                                       HasInhibition, the second HasInhibit
                                       with true while STATE holds "policy"
                                       or "pm"; STATE.ready appears once all
                                       three names are owned
  bus_clients.py logind STATE          owns org.freedesktop.login1 on the
                                       bus it is given (a stand-in system
                                       bus) until killed: BlockInhibited
                                       is "sleep:idle" while STATE holds
                                       "idle", else "sleep"; one idle
                                       inhibitor listed then; STATE.ready
                                       appears once the name is owned
"""
import os
import sys

import dbus

SAVER = "org.freedesktop.ScreenSaver"


def steal(cookie_file):
    bus = dbus.SessionBus()
    iface = dbus.Interface(bus.get_object(SAVER, "/org/freedesktop/ScreenSaver"), SAVER)
    try:
        iface.UnInhibit(dbus.UInt32(int(open(cookie_file).read())))
        print("released")
    except dbus.DBusException as e:
        print("refused", e.get_dbus_name())


def flood(callers, each, out):
    pids = []
    pipes = []
    for _ in range(callers):
        r, w = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(r)
            bus = dbus.SessionBus(private=True)
            iface = dbus.Interface(bus.get_object(SAVER, "/org/freedesktop/ScreenSaver"), SAVER)
            granted = refused = 0
            for i in range(each):
                try:
                    iface.Inhibit("flood", "call %d" % i)
                    granted += 1
                except dbus.DBusException:
                    refused += 1
            os.write(w, ("%d %d\n" % (granted, refused)).encode())
            os.close(w)
            os.kill(os.getpid(), 19)  # SIGSTOP: stays on the bus, holding
            os._exit(0)
        os.close(w)
        pids.append(pid)
        pipes.append(r)
    granted = refused = 0
    for r in pipes:
        g, f = os.read(r, 100).decode().split()
        granted += int(g)
        refused += int(f)
    with open(out + ".tmp", "w") as f:
        f.write("granted %d refused %d\n" % (granted, refused))
    os.rename(out + ".tmp", out)
    import signal

    def end(*_):
        for p in pids:
            try:
                os.kill(p, 9)
            except OSError:
                pass
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    while True:
        signal.pause()


def owners(state):
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    def says(word):
        try:
            return word in open(state).read()
        except OSError:
            return False

    class Saver(dbus.service.Object):
        @dbus.service.method(SAVER, in_signature="ss", out_signature="u")
        def Inhibit(self, app, reason):
            return 7

        @dbus.service.method(SAVER, in_signature="u", out_signature="")
        def UnInhibit(self, cookie):
            pass

    agent_name = "org.kde.Solid.PowerManagement.PolicyAgent"

    class Agent(dbus.service.Object):
        @dbus.service.method(agent_name, in_signature="u", out_signature="b")
        def HasInhibition(self, policies):
            return bool(policies & 4) and says("policy")

        @dbus.service.method(agent_name, in_signature="", out_signature="a(ss)")
        def ListInhibitions(self):
            return [("standin_player", "a film")] if says("policy") else []

    pm = "org.freedesktop.PowerManagement.Inhibit"

    class Pm(dbus.service.Object):
        @dbus.service.method(pm, in_signature="", out_signature="b")
        def HasInhibit(self):
            return says("pm")

    names = [dbus.service.BusName(n, bus) for n in
             (SAVER, agent_name, "org.freedesktop.PowerManagement")]
    objects = [Saver(bus, "/org/freedesktop/ScreenSaver"),
               Agent(bus, "/org/kde/Solid/PowerManagement/PolicyAgent"),
               Pm(bus, "/org/freedesktop/PowerManagement/Inhibit")]
    open(state + ".ready", "w").close()
    GLib.MainLoop().run()
    del names, objects


def logind(state):
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    manager = "org.freedesktop.login1.Manager"

    def idle():
        try:
            return "idle" in open(state).read()
        except OSError:
            return False

    class Manager(dbus.service.Object):
        @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                             out_signature="v")
        def Get(self, iface, prop):
            if iface != manager or prop != "BlockInhibited":
                raise dbus.DBusException("no such property",
                                         name="org.freedesktop.DBus.Error.UnknownProperty")
            return dbus.String("sleep:idle" if idle() else "sleep")

        @dbus.service.method(manager, in_signature="", out_signature="a(ssssuu)")
        def ListInhibitors(self):
            items = [("sleep", "updater", "installing", "delay", 0, 1)]
            if idle():
                items.append(("idle", "standin_player", "a film", "block", 0, 1))
            return dbus.Array(items, signature="(ssssuu)")

    name = dbus.service.BusName("org.freedesktop.login1", bus)
    obj = Manager(bus, "/org/freedesktop/login1")
    open(state + ".ready", "w").close()
    GLib.MainLoop().run()
    del name, obj


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "steal":
        steal(sys.argv[2])
    elif what == "flood":
        flood(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])
    elif what == "owners":
        owners(sys.argv[2])
    elif what == "logind":
        logind(sys.argv[2])
    else:
        sys.exit("unknown: " + what)
