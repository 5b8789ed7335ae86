#!/bin/bash
# Debian's XScreenSaver runs the saver from the unpacked package, through
# usr/libexec/xscreensaver/nivorelle, with docs/idle.md's programs: line:
# after -activate the screen shows the scene, after -deactivate nothing of
# ours is left. Run inside envwrap --x:
#   NV_BUILD_DIR=build tests/support/envwrap.sh --x --timeout 120 -- tests/packaging/xscreensaver_libexec.sh
# NV_XSS_HACK and NV_XSS_OURS replace the entry and the program folder
# looked for (e.g. "gears --root" and /usr/libexec/xscreensaver/), to try the
# harness itself with a stock saver; NV_CPACK names the build's cpack.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
: "${TEST_TMPDIR:?run inside envwrap}" "${NV_WORLD:?run inside envwrap}" "${DISPLAY:?run inside envwrap --x}" "${NV_BUILD_DIR:?}"
T=$TEST_TMPDIR

# The package, unpacked (the system is never touched).
"${NV_CPACK:-cpack}" --config "$NV_BUILD_DIR/CPackConfig.cmake" -B "$T/pkg" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; fail cpack; }
ROOT=$T/root
dpkg-deb -x "$T"/pkg/nivorelle_*.deb "$ROOT" || fail dpkg-deb
[ -L "$ROOT/usr/libexec/xscreensaver/nivorelle" ] || fail "no saver link in libexec"
# XScreenSaver puts its own saver folder first on the PATH: ours must not be there.
[ -e /usr/libexec/xscreensaver/nivorelle ] && fail "a nivorelle is installed on this machine"
OURS=${NV_XSS_OURS:-$ROOT/}

# XScreenSaver refuses to run savers as root: nobody, with a home of its own.
chmod 755 "$T"
XHOME=$T/nobody
mkdir -p "$XHOME/config" "$XHOME/run"
chmod 700 "$XHOME/run"
cat >"$XHOME/.xscreensaver" <<'CONF'
mode:		one
selected:	0
timeout:	1:00:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:							      \
		  maze -root				    \n
CONF
if [ -n "${NV_XSS_HACK:-}" ]; then
  sed -i "/^programs:/a\\  GL: $NV_XSS_HACK \\\\n\\\\" "$XHOME/.xscreensaver"
else
  # docs/idle.md's line, word for word.
  sed -i '/^programs:/a\  GL: nivorelle --root \\n\\' "$XHOME/.xscreensaver"
fi
chown -R nobody:nogroup "$XHOME"
# The world's mark, locale and bus go along: what nobody starts ends with the
# world, and no client autolaunches a bus of its own.
as_nobody() {
  runuser -u nobody -- env -i HOME="$XHOME" XDG_CONFIG_HOME="$XHOME/config" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$XHOME/run" \
    NV_WORLD="$NV_WORLD" LANG="$LANG" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    LP_NUM_THREADS=2 PATH="$ROOT/usr/libexec/xscreensaver:$ROOT/usr/bin:/usr/bin:/bin" "$@"
}

# shellcheck source=tests/packaging/package_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"
lit() {  # fraction of lit pixels on the screen, in thousandths
  import -window root "$T/shot.png" 2>/dev/null || { echo 0; return; }
  convert "$T/shot.png" -colorspace gray -threshold 12% -format '%[fx:int(mean*1000)]' info:
}

as_nobody xscreensaver -no-splash >"$T/xscreensaver.log" 2>&1 &
XSS=$!
trap 'as_nobody xscreensaver-command -exit >/dev/null 2>&1; kill $XSS 2>/dev/null' EXIT
for _ in $(seq 100); do as_nobody xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.1; done
as_nobody xscreensaver-command -activate >/dev/null || { cat "$T/xscreensaver.log"; fail "xscreensaver did not answer"; }

drawn=0
for _ in $(seq 100); do
  sleep 0.1
  [ -n "$(ours)" ] || continue
  [ "$(lit)" -ge 3 ] && { drawn=1; break; }
done
[ -n "$(ours)" ] || { cat "$T/xscreensaver.log"; fail "no saver of ours started"; }
[ "$drawn" = 1 ] || { cat "$T/xscreensaver.log"; fail "the screen stayed dark"; }
echo "drawn: $(lit)/1000 of the screen lit; running: $(ours | tr '\n' ' ')"

as_nobody xscreensaver-command -deactivate >/dev/null
for i in $(seq 30); do
  [ -z "$(ours)" ] && { echo "nothing left $((i * 100)) ms after -deactivate"; exit 0; }
  sleep 0.1
done
ps -o pid,args -p "$(ours | paste -sd,)" >&2
fail "left running after -deactivate"
