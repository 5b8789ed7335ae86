#!/bin/bash
# Runs one test command inside its own throw-away world: a private HOME and
# XDG_CONFIG_HOME (so the hand-over folder is the test's own), and on request
# a private Xvfb, an openbox window manager, a session bus and a PulseAudio
# null sink, and for Windows programs a private Wine prefix with its own
# wineserver.
#
#   envwrap.sh [--x] [--wm] [--dbus] [--pulse] [--wine] [--sway] [--xwayland]
#              [--mutter] [--outputs WxH[,WxH...]] [--screen WxHxD] [--locale NAME]
#              [--timeout SECONDS] -- CMD ARGS...
#
# The world's environment is its own, whatever the caller's: of that only
# the test's inputs stay (NV_*, GTEST_*, the sanitizers' *SAN_OPTIONS and
# LD_PRELOAD). Every world sets
#   TEST_TMPDIR and NV_WORLD  the world's folder
#   HOME, XDG_CONFIG_HOME, TMPDIR  folders inside it
#   PATH      tests/support/desktop (stand-ins for the desktop's openers:
#             xdg-open and kin, so no test starts the machine's browser),
#             then /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
#   LANG      C.UTF-8 (a locale every Debian has); --wine: LANG and LC_ALL
#             ja_JP.UTF-8, for Wine's ANSI code page 932; --locale NAME: LANG
#             NAME (and with --wine LC_ALL too), for a test of the texts in
#             a language
#   USER, LOGNAME  the caller's user name; LP_NUM_THREADS=2
#   DBUS_SESSION_BUS_ADDRESS  with --dbus (and --wm, a desktop) the address
#             of the world's own session bus (a dbus-daemon --session that
#             starts and ends with it); otherwise "disabled:", an address
#             libdbus cannot use, so that no client autolaunches a bus
#             (dbus-launch, with dbus-x11 installed) that outlives the world
# and on request DISPLAY (--x), XDG_RUNTIME_DIR and PULSE_SINK=testsink
# (--pulse), WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES (--wine, which
# implies --x), WAYLAND_DISPLAY (an absolute socket path), SWAYSOCK,
# XDG_RUNTIME_DIR and NV_SWAY_RUNTIME (--sway). --wine clones the prefix
# that $NV_WINE_TEMPLATE names (made by tests/support/wine_prefix.sh), so
# drive C and its hand-over folder are the test's own.
#
# --sway starts a headless sway (pixman, no input devices) with a config of
# the world's own: a bar on the first output, Xwayland started on demand
# (its display name in $NV_SWAY_RUNTIME/display; DISPLAY stays --x's alone;
# --xwayland: started at once and open to the world's user), and the
# outputs of --outputs (default 1024x768,800x600) side by side, HEADLESS-1
# first. sway refuses to run as root: as root it runs as the system user
# nvsway (made on first use), with its own runtime folder (0700) and home in
# the world, and carries NV_WORLD like every other process of the world.
#
# --mutter starts a headless mutter (Wayland only, no X11) on the world's
# session bus (it implies --dbus) with one virtual monitor for each size of
# --outputs, and a PipeWire (pipewire and wireplumber) for its ScreenCast
# API; it exports WAYLAND_DISPLAY (an absolute socket path),
# XDG_RUNTIME_DIR and NV_MUTTER_PID. It runs as root as well. What it
# starts on the bus (gvfsd) carries NV_WORLD through the bus's own
# environment and ends with the world.
#
# When CMD ends (or times out), everything started in the world ends with
# it: every process whose environment still carries NV_WORLD, detached ones
# (setsid, QProcess::startDetached) included.
set -u

locale=""
want_mutter=0 want_x=0 want_wm=0 want_dbus=0 want_pulse=0 want_wine=0 want_sway=0 want_xwayland=0 timeout_s=120 screen=1024x768x24
outputs=1024x768,800x600
while [ $# -gt 0 ]; do
  case "$1" in
    --x) want_x=1 ;;
    --wm) want_x=1; want_wm=1; want_dbus=1 ;;
    --dbus) want_dbus=1 ;;
    --pulse) want_pulse=1 ;;
    --wine) want_x=1; want_wine=1 ;;
    --sway) want_sway=1 ;;
    --mutter) want_mutter=1; want_dbus=1 ;;
    --xwayland) want_sway=1; want_xwayland=1 ;;
    --outputs) outputs="$2"; shift ;;
    --screen) screen="$2"; shift ;;
    --locale) locale="$2"; shift ;;
    --timeout) timeout_s="$2"; shift ;;
    --) shift; break ;;
    *) echo "envwrap: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "envwrap: no command" >&2; exit 2; }

desktop=$(cd "$(dirname "$0")/desktop" && pwd)
T=$(mktemp -d "${TMPDIR:-/tmp}/nvtest.XXXXXX")
user=$(id -un)
# Nothing of the caller's but the test's own inputs.
for name in $(compgen -e); do
  case "$name" in
    NV_* | GTEST_* | *SAN_OPTIONS | LD_PRELOAD) ;;
    *) unset "$name" 2>/dev/null ;;
  esac
done
export PATH=$desktop:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export TEST_TMPDIR="$T"
export NV_WORLD="$T"
export HOME="$T/home"
export XDG_CONFIG_HOME="$T/config"
export TMPDIR="$T/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$TMPDIR"
export LANG=${locale:-C.UTF-8}
export USER="$user" LOGNAME="$user"
export LP_NUM_THREADS=2
export DBUS_SESSION_BUS_ADDRESS=disabled:

pids=()
# Processes of this world, by the mark in their environment. This shell's
# own environment predates the mark, and the lookup runs without it.
world_pids() {
  env -u NV_WORLD sh -c 'grep -lsxzF "NV_WORLD=$1" /proc/[0-9]*/environ |
    sed -n "s|^/proc/\([0-9]*\)/environ\$|\1|p"' _ "$T" 2>/dev/null
}
cleanup() {
  if [ "$want_wine" = 1 ] && [ -d "${WINEPREFIX:-}" ]; then
    timeout 10 wineserver -k >/dev/null 2>&1
  fi
  if [ "$want_pulse" = 1 ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    timeout 3 pactl exit >/dev/null 2>&1
    local pp
    pp=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null) && kill -9 "$pp" 2>/dev/null
  fi
  local p left round
  # The servers first, by SIGTERM, so that they take their sockets and lock
  # files with them: stale ones under /tmp/.X11-unix keep Xwayland from
  # finding a free display later.
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for round in $(seq 1 40); do
    left=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.025
  done
  # A process may start another while we look: look again until none is left.
  for round in 1 2 3 4 5; do
    left=$(world_pids)
    [ -n "$left" ] || break
    for p in $left; do [ "$p" != $$ ] && kill -9 "$p" 2>/dev/null; done
    sleep 0.05
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

if [ "$want_x" = 1 ]; then
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset +extension GLX \
    3>"$T/display" >"$T/xvfb.log" 2>&1 &
  pids+=($!); disown $!
  for _ in $(seq 1 200); do
    [ -s "$T/display" ] && break
    sleep 0.025
  done
  [ -s "$T/display" ] || { echo "envwrap: Xvfb did not start" >&2; cat "$T/xvfb.log" >&2; exit 3; }
  export DISPLAY=":$(head -n1 "$T/display")"
  if [ "$want_wm" = 1 ]; then
    openbox --sm-disable >"$T/openbox.log" 2>&1 &
    pids+=($!); disown $!
    for _ in $(seq 1 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.025
    done
    # openbox announces itself before it handles map requests: wait until it
    # has really managed a probe window, and until that one is gone again.
    xmessage -name nvprobe probe >/dev/null 2>&1 &
    probe=$!
    for _ in $(seq 1 400); do
      xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x' && break
      sleep 0.025
    done
    kill "$probe" 2>/dev/null; wait "$probe" 2>/dev/null
    for _ in $(seq 1 200); do
      xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '0x' || break
      sleep 0.025
    done
  fi
fi

if [ "$want_dbus" = 1 ]; then
  address=$(dbus-daemon --session --fork --address="unix:path=$T/bus" --print-address=1 \
    --print-pid=3 3>"$T/dbus.pid" 2>"$T/dbus.log" </dev/null | head -n1)
  [ -n "$address" ] || { echo "envwrap: dbus-daemon did not start" >&2; cat "$T/dbus.log" >&2; exit 3; }
  pids+=("$(cat "$T/dbus.pid")")
  export DBUS_SESSION_BUS_ADDRESS="$address"
fi

if [ "$want_pulse" = 1 ]; then
  export XDG_RUNTIME_DIR="$T/run"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  export PULSE_SINK=testsink
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=testsink rate=44100 channels=2" \
    >"$T/pulse.log" 2>&1
  ok=0
  for _ in $(seq 1 200); do
    if timeout 2 pactl info >/dev/null 2>&1; then ok=1; break; fi
    sleep 0.025
  done
  [ "$ok" = 1 ] || { echo "envwrap: PulseAudio did not start" >&2; cat "$T/pulse.log" >&2; exit 3; }
  pactl set-default-sink testsink >/dev/null 2>&1
fi

if [ "$want_sway" = 1 ]; then
  swayrun="$T/sway-run"
  runner=()
  if [ "$(id -u)" = 0 ]; then
    # Made once per machine; worlds starting together race for it (the
    # loser finds the password files locked, or the user there).
    for _ in $(seq 1 100); do
      id nvsway >/dev/null 2>&1 && break
      useradd -r -M -d /nonexistent -s /usr/sbin/nologin nvsway >/dev/null 2>&1 || sleep 0.1
    done
    id nvsway >/dev/null 2>&1 || { echo "envwrap: cannot make the user nvsway for sway" >&2; exit 3; }
    runner=(setpriv --reuid=nvsway --regid=nvsway --clear-groups --)
    chmod 711 "$T"
  fi
  mkdir -m 700 "$swayrun" "$T/sway-home"
  [ "$(id -u)" = 0 ] && chown nvsway: "$swayrun" "$T/sway-home"
  # The bar's colour is one no scene shows, so a shot tells whether it is covered.
  cat >"$T/sway.config" <<SWAYCONFIG
xwayland enable
output HEADLESS-1 mode ${outputs%%,*} position 0 0
bar {
  output HEADLESS-1
  position top
  status_command while echo nivorelle-world; do sleep 3600; done
  colors {
    background #ff00ff
    statusline #ffffff
  }
}
exec sh -c 'echo "\$DISPLAY" >$swayrun/display'
SWAYCONFIG
  chmod 644 "$T/sway.config"
  (cd / && exec "${runner[@]}" env -i PATH="$PATH" LANG=C.UTF-8 NV_WORLD="$T" \
    HOME="$T/sway-home" XDG_RUNTIME_DIR="$swayrun" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 LP_NUM_THREADS=2 \
    sway -c "$T/sway.config") >"$T/sway.log" 2>&1 </dev/null &
  pids+=($!); disown $!
  sock="" ipc=""
  for _ in $(seq 1 1200); do
    sock=$(find "$swayrun" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n1)
    ipc=$(find "$swayrun" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n1)
    [ -n "$sock" ] && [ -n "$ipc" ] && break
    sleep 0.025
  done
  [ -n "$sock" ] && [ -n "$ipc" ] || { echo "envwrap: sway did not start" >&2; cat "$T/sway.log" >&2; exit 3; }
  export WAYLAND_DISPLAY="$sock" SWAYSOCK="$ipc" NV_SWAY_RUNTIME="$swayrun"
  [ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR="$T/run"; mkdir -m 700 -p "$XDG_RUNTIME_DIR"; }
  IFS=, read -r -a sizes <<<"$outputs"
  x=0 n=1
  for size in "${sizes[@]}"; do
    if [ "$n" -gt 1 ]; then
      swaymsg create_output >/dev/null 2>&1
      swaymsg output "HEADLESS-$n" mode "$size" position "$x" 0 >/dev/null 2>&1
    fi
    x=$((x + ${size%%x*})) n=$((n + 1))
  done
  want_outputs=${#sizes[@]}
  for _ in $(seq 1 1200); do
    [ "$(swaymsg -t get_outputs -r 2>/dev/null | grep -c '"active": true')" = "$want_outputs" ] && break
    sleep 0.025
  done
  if [ "$want_xwayland" = 1 ]; then
    xdisplay=""
    for _ in $(seq 1 1200); do
      xdisplay=$(cat "$swayrun/display" 2>/dev/null)
      [ -n "$xdisplay" ] && break
      sleep 0.025
    done
    [ -n "$xdisplay" ] || { echo "envwrap: sway has no Xwayland (package xwayland)" >&2; cat "$T/sway.log" >&2; exit 3; }
    # Xwayland lets in only sway's user: the tests' too.
    "${runner[@]}" env DISPLAY="$xdisplay" NV_WORLD="$T" xhost "+si:localuser:$user" >/dev/null 2>&1 ||
      { echo "envwrap: Xwayland did not start" >&2; cat "$T/sway.log" >&2; exit 3; }
  fi
  # The bar is up before a test looks for it.
  for _ in $(seq 1 1200); do
    for p in $(world_pids); do
      [ "$(cat "/proc/$p/comm" 2>/dev/null)" = swaybar ] && break 2
    done
    sleep 0.025
  done
fi

if [ "$want_mutter" = 1 ]; then
  [ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR="$T/run"; mkdir -m 700 -p "$XDG_RUNTIME_DIR"; }
  mutter_args=()
  IFS=, read -r -a mutter_sizes <<<"$outputs"
  for size in "${mutter_sizes[@]}"; do mutter_args+=(--virtual-monitor "$size"); done
  (cd / && exec env -u DISPLAY -u WAYLAND_DISPLAY pipewire) >"$T/pipewire.log" 2>&1 </dev/null &
  pids+=($!); disown $!
  for _ in $(seq 1 400); do
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
    sleep 0.025
  done
  (cd / && exec env -u DISPLAY -u WAYLAND_DISPLAY wireplumber) >"$T/wireplumber.log" 2>&1 </dev/null &
  pids+=($!); disown $!
  (cd / && exec env -u DISPLAY -u WAYLAND_DISPLAY mutter --headless --wayland --no-x11 \
    --wayland-display=nvmutter "${mutter_args[@]}") >"$T/mutter.log" 2>&1 </dev/null &
  mutter_pid=$!
  pids+=($!); disown $!
  # Its socket comes before its D-Bus services: wait for the idle monitor too.
  ok=0
  for _ in $(seq 1 800); do
    if [ -S "$XDG_RUNTIME_DIR/nvmutter" ] && dbus-send --session --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.gnome.Mutter.IdleMonitor 2>/dev/null |
      grep -q 'boolean true'; then ok=1; break; fi
    kill -0 "$mutter_pid" 2>/dev/null || break
    sleep 0.025
  done
  [ "$ok" = 1 ] || { echo "envwrap: mutter did not start" >&2; cat "$T/mutter.log" >&2; exit 3; }
  export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/nvmutter" NV_MUTTER_PID="$mutter_pid"
fi

if [ "$want_wine" = 1 ]; then
  template=${NV_WINE_TEMPLATE:-}
  [ -f "$template/.nv-ready" ] || { echo "envwrap: no Wine prefix to clone (NV_WINE_TEMPLATE=$template)" >&2; exit 3; }
  # A copy of everything but the system DLLs, which are only ever read and
  # are hard-linked: 0.2 s instead of 0.7 GB.
  export WINEPREFIX="$T/wine"
  mkdir "$WINEPREFIX"
  (cd "$template" && tar --exclude=./drive_c/windows/system32 --exclude=./.nv-ready -cf - .) |
    (cd "$WINEPREFIX" && tar -xf -) &&
    cp -al "$template/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/" ||
    { echo "envwrap: cannot clone the Wine prefix $template" >&2; exit 3; }
  # Wine's errors only: none in a good run, and they name what went wrong.
  export WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="
  # (bash warns of a locale that is not generated; Wine takes the name.)
  export LANG=${locale:-ja_JP.UTF-8} LC_ALL=${locale:-ja_JP.UTF-8} 2>/dev/null
  # Persistent, so each program starts in 0.1 s; its output nowhere, so no
  # reader waits on a pipe its service processes inherited.
  wineserver -p >/dev/null 2>&1 </dev/null
fi

if [ "$want_wine" != 1 ]; then
  timeout -k 5 "$timeout_s" "$@"
  rc=$?
else
  # Wine's output goes to files, shown when it ends: no reader then waits on
  # a pipe that Wine's service processes inherited.
  shown=0
  show() { [ "$shown" = 1 ] || { cat "$T/stdout"; cat "$T/stderr" >&2; shown=1; }; }
  trap 'show; cleanup' EXIT
  for attempt in 1 2; do
    shown=0
    timeout -k 5 "$timeout_s" "$@" >"$T/stdout" 2>"$T/stderr"
    rc=$?
    show
    # Wine that fails before the program has printed a line has not run it
    # (seen once on a loaded machine): once more, with a fresh wineserver.
    [ "$rc" != 0 ] && [ "$rc" != 124 ] && [ ! -s "$T/stdout" ] && [ "$attempt" = 1 ] || break
    echo "envwrap: wine ended with status $rc before the program printed anything; once more" >&2
    timeout 10 wineserver -k >/dev/null 2>&1
    wineserver -p >/dev/null 2>&1 </dev/null
  done
fi
if [ "$rc" = 124 ]; then
  echo "envwrap: timed out after ${timeout_s}s: $*" >&2
elif [ "$rc" != 0 ]; then
  # A program that failed before it could say why (Wine's start, a signal)
  # still leaves its status in the log.
  echo "envwrap: exit status $rc: $*" >&2
fi
exit "$rc"
