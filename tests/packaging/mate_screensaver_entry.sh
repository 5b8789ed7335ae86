#!/bin/bash
# MATE's screen saver runs ours from the unpacked package's entry
# (usr/share/applications/screensavers/nivorelle.desktop): it runs an Exec
# only from the folders it knows, so the entry names the installed link in
# one of them. After --activate the scene shows in its window, after
# --deactivate nothing of ours is left. The package is put under /usr in a
# private mount namespace for this script alone (the system is never
# touched). Run inside envwrap --x --dbus, as root:
#   NV_BUILD_DIR=build tests/support/envwrap.sh --x --dbus --timeout 150 -- tests/packaging/mate_screensaver_entry.sh
# NV_CPACK names the build's cpack.
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
: "${TEST_TMPDIR:?run inside envwrap}" "${DISPLAY:?run inside envwrap --x}" "${NV_BUILD_DIR:?}"
: "${DBUS_SESSION_BUS_ADDRESS:?run inside envwrap --dbus}"
T=$TEST_TMPDIR
MS=/usr/bin/mate-screensaver
[ -x "$MS" ] || fail "mate-screensaver is not installed"
if [ "${NV_IN_NAMESPACE:-}" != 1 ]; then
  exec unshare -m --propagation private env NV_IN_NAMESPACE=1 "$0" "$@"
fi

"${NV_CPACK:-cpack}" --config "$NV_BUILD_DIR/CPackConfig.cmake" -B "$T/pkg" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; fail cpack; }
ROOT=$T/root
dpkg-deb -x "$T"/pkg/nivorelle_*.deb "$ROOT" || fail dpkg-deb
ENTRY=$ROOT/usr/share/applications/screensavers/nivorelle.desktop
[ -f "$ENTRY" ] || fail "no $ENTRY in the package"

# The entry's program: an absolute path in a folder the host names in its
# own program, reached through the package.
exec_line=$(sed -n 's/^Exec=//p' "$ENTRY")
program=${exec_line%% *}
echo "Exec=$exec_line"
case "$program" in /*) ;; *) fail "Exec names no absolute path: $exec_line" ;; esac
folder=$(dirname "$program")
strings "$MS" | grep -qxF "$folder" || fail "$MS does not run programs from $folder"
[ -L "$ROOT$program" ] || [ -x "$ROOT$program" ] || fail "the package has no $program"
[ -e "$program" ] && fail "$program is installed on this machine"

# The package under /usr, beside what is there.
mount -t overlay overlay -o "lowerdir=$ROOT/usr:/usr" /usr || fail "cannot lay the package over /usr"
[ -x "$program" ] || fail "$program does not resolve to a program: $(ls -l "$program")"
OURS=$(readlink -f "$program")
OURS=${OURS%/*}/
echo "$program -> $OURS"

# shellcheck source=tests/packaging/package_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"
lit() {  # fraction of lit pixels on the screen, in thousandths
  import -window root "$T/shot.png" 2>/dev/null || { echo 0; return; }
  convert "$T/shot.png" -colorspace gray -threshold 12% -format '%[fx:int(mean*1000)]' info:
}

# Its settings, in a key file of the world's own: our entry alone, no lock.
mkdir -p "$T/config/glib-2.0/settings" "$T/run"
chmod 700 "$T/run"
cat >"$T/config/glib-2.0/settings/keyfile" <<'KEYS'
[org/mate/screensaver]
mode='single'
themes=['screensavers-nivorelle']
lock-enabled=false
idle-activation-enabled=false
KEYS
mate() {
  env XDG_CONFIG_HOME="$T/config" XDG_RUNTIME_DIR="$T/run" GSETTINGS_BACKEND=keyfile \
    XDG_DATA_DIRS=/usr/share LP_NUM_THREADS=2 "$@"
}
# What the host starts loses the world's mark: end it here whatever happens.
trap 'mate mate-screensaver-command --exit >/dev/null 2>&1; for p in $(ours); do kill -9 "$p"; done 2>/dev/null' EXIT
mate "$MS" --no-daemon --debug >"$T/mate.log" 2>&1 &
for _ in $(seq 100); do mate mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
mate mate-screensaver-command --activate >/dev/null || { cat "$T/mate.log"; fail "mate-screensaver did not answer"; }

drawn=0
deadline=$((SECONDS + 20))
while [ $SECONDS -lt $deadline ]; do
  sleep 0.1
  [ -n "$(ours)" ] || continue
  [ "$(lit)" -ge 3 ] && { drawn=1; break; }
done
grep 'Setting command for job' "$T/mate.log"
[ -n "$(ours)" ] || { cat "$T/mate.log"; fail "no saver of ours started"; }
[ "$drawn" = 1 ] || { cat "$T/mate.log"; fail "the screen stayed dark"; }
# Into the window it names, never one of our own.
for p in $(ours); do
  case "$(readlink "/proc/$p/exe")" in
    */Nivorelle.dll)
      line=$(tr '\0' ' ' <"/proc/$p/cmdline")
      host=$(tr '\0' '\n' <"/proc/$(awk '{print $4}' "/proc/$p/stat")/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
      id=$(echo "$line" | sed -n 's/.*--window-id \(0x[0-9a-f]*\).*/\1/p')
      [ -n "$host" ] && [ -n "$id" ] && [ $((id)) = $((host)) ] ||
        fail "drawn as \"$line\", but the host's window is \"$host\""
      ;;
  esac
done
echo "drawn: $(lit)/1000 of the screen lit, in window $host"

mate mate-screensaver-command --deactivate >/dev/null
for i in $(seq 30); do
  [ -z "$(ours)" ] && { echo "nothing left $((i * 100)) ms after --deactivate"; exit 0; }
  sleep 0.1
done
ps -o pid,args -p "$(ours | paste -sd,)" >&2
fail "left running after --deactivate"
