#!/bin/bash
# xsecurelock runs the saver from the unpacked package on a screen split in
# two RandR monitors, with XSECURELOCK_SAVER naming it as docs/idle.md says
# (xsecurelock then passes -root) and through a wrapper that drops the
# arguments: either way one saver per monitor draws its scene into the
# window xsecurelock gave it, and when xsecurelock ends nothing of ours is
# left. A launcher with xsecurelock's mark but a window that is gone keeps
# the empty line's run. Run inside envwrap --x on a 1600x600 screen:
#   NV_BUILD_DIR=build tests/support/envwrap.sh --x --screen 1600x600x24 --timeout 150 -- tests/packaging/xsecurelock_saver.sh
# NV_CPACK names the build's cpack.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
: "${TEST_TMPDIR:?run inside envwrap}" "${NV_WORLD:?run inside envwrap}" "${DISPLAY:?run inside envwrap --x}" "${NV_BUILD_DIR:?}"
T=$TEST_TMPDIR
command -v xsecurelock >/dev/null || fail "xsecurelock is not installed"

"${NV_CPACK:-cpack}" --config "$NV_BUILD_DIR/CPackConfig.cmake" -B "$T/pkg" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; fail cpack; }
ROOT=$T/root
dpkg-deb -x "$T"/pkg/nivorelle_*.deb "$ROOT" || fail dpkg-deb
SAVER=$ROOT/usr/bin/nivorelle
[ -x "$SAVER" ] || fail "no $SAVER in the package"
OURS=$ROOT/

# shellcheck source=tests/packaging/package_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"
renderers() {  # the renderers' command lines, one a line
  local p e
  for p in $(ours); do
    e=$(readlink "/proc/$p/exe" 2>/dev/null) || continue
    case "$e" in */Nivorelle.dll) tr '\0' ' ' <"/proc/$p/cmdline"; echo ;; esac
  done
}
lit() {  # fraction of lit pixels on each half of the screen, in thousandths
  import -window root "$T/shot.png" 2>/dev/null || { echo 0 0; return; }
  convert "$T/shot.png" -crop 2x1@ +repage -colorspace gray -threshold 12% \
    -format '%[fx:int(mean*1000)] ' info: 2>/dev/null || echo 0 0
}
both_lit() {  # "L R" each at least 3 thousandths
  local l r
  read -r l r <<<"$1"
  [ "${l:-0}" -ge 3 ] && [ "${r:-0}" -ge 3 ]
}
gone() {  # waits up to 3 s for nothing of ours to be left
  local i
  for i in $(seq 30); do
    [ -z "$(ours)" ] && { echo "nothing left $((i * 100)) ms after $1"; return 0; }
    sleep 0.1
  done
  ps -o pid,args -p "$(ours | paste -sd,)" >&2
  fail "left running after $1"
}

# One monitor a half, as xsecurelock reads them from RandR.
xrandr --setmonitor L 800/211x600/158+0+0 screen >/dev/null &&
  xrandr --setmonitor R 800/211x600/158+800+0 none >/dev/null || fail "cannot split the screen"
[ "$(xrandr --listmonitors | head -n1)" = "Monitors: 2" ] || fail "not two monitors: $(xrandr --listmonitors)"

# A wrapper as users write them, passing nothing on.
WRAPPER=$T/saver_nivorelle
printf '#!/bin/sh\nexec %s\n' "$SAVER" >"$WRAPPER"
chmod 755 "$WRAPPER"

XSL=
trap '[ -n "$XSL" ] && kill "$XSL" 2>/dev/null' EXIT
for saver in "$SAVER" "$WRAPPER"; do
  echo "XSECURELOCK_SAVER=$saver"
  # No key is pressed, so no authentication is ever asked for; the lock is
  # only ended by ending xsecurelock, as a session ending does.
  env XSECURELOCK_SAVER="$saver" XSECURELOCK_AUTH=auth_x11 PATH="$ROOT/usr/bin:/usr/bin:/bin" \
    xsecurelock >"$T/xsecurelock.log" 2>&1 &
  XSL=$!
  drawn=0
  deadline=$((SECONDS + 20))
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.1
    kill -0 "$XSL" 2>/dev/null || { cat "$T/xsecurelock.log"; fail "xsecurelock ended by itself"; }
    [ "$(renderers | wc -l)" = 2 ] || continue
    both_lit "$(lit)" && { drawn=1; break; }
  done
  [ -n "$(ours)" ] || { cat "$T/xsecurelock.log"; fail "no saver of ours started"; }
  [ "$drawn" = 1 ] || { cat "$T/xsecurelock.log"; renderers >&2; fail "not both monitors drawn: $(lit)"; }
  # Each renderer into the window xsecurelock gave its launcher, never one
  # of its own; one window a monitor.
  windows=
  for p in $(ours); do
    case "$(readlink "/proc/$p/exe")" in */Nivorelle.dll) ;; *) continue ;; esac
    line=$(tr '\0' ' ' <"/proc/$p/cmdline")
    id=$(echo "$line" | sed -n 's/.*--window-id \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$id" ] || fail "a renderer draws into no host window: $line"
    launcher=$(awk '{print $4}' "/proc/$p/stat")
    host=$(tr '\0' '\n' <"/proc/$launcher/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    [ -n "$host" ] || fail "xsecurelock named no window to launcher $launcher"
    [ $((id)) = $((host)) ] || fail "drawn into $id, but xsecurelock's window is $host"
    windows="$windows $id"
  done
  [ "$(echo $windows | tr ' ' '\n' | sort -u | wc -l)" = 2 ] || fail "not a window a monitor:$windows"
  echo "drawn: $(lit)(thousandths lit, left and right), in windows$windows"
  kill "$XSL"
  wait "$XSL" 2>/dev/null
  XSL=
  gone "xsecurelock ended"
done

# The mark without a window that exists: the empty line runs as it always has.
env XSECURELOCK_INSIDE_SAVER_MULTIPLEX=1 XSCREENSAVER_WINDOW=0x7ffffff0 "$SAVER" >"$T/gone.log" 2>&1 &
RUN=$!
for _ in $(seq 150); do
  sleep 0.1
  [ -n "$(renderers)" ] && break
done
line=$(renderers)
kill "$RUN"
wait "$RUN" 2>/dev/null
[ -n "$line" ] || { cat "$T/gone.log"; fail "the empty line started no renderer"; }
case "$line" in *--window-id*) fail "a window that is gone was drawn into: $line" ;; esac
echo "gone host window: the empty line's own run ($line)"
gone "the run was ended"
exit 0
