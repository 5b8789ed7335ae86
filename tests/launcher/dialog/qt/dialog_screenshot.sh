#!/bin/bash
# Screenshot of the settings dialog as a user sees it, for docs/usage.md.
#
#   tests/launcher/dialog/qt/dialog_screenshot.sh [BUILD_DIR [LOCALE [OUTPUT]]]
#       (defaults: build, ja_JP.UTF-8, BUILD_DIR/dialog.png)
#
# Starts BUILD_DIR/bin/Nivorelle.scr /c under a private X server with a
# window manager (tests/support/envwrap.sh), LANG=LOCALE, with sample
# settings, and writes the dialog's window with its frame to OUTPUT. The
# pictures in docs/: for l in en_US ja_JP de_DE fr_FR es_ES zh_CN; do
#   tests/launcher/dialog/qt/dialog_screenshot.sh build $l.UTF-8 docs/dialog-${l%_*}.png; done
# (zh_CN keeps its whole name).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../../../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
LOCALE=${2:-ja_JP.UTF-8}
OUT=${3:-$BUILD/dialog.png}
case "$OUT" in /*) ;; *) OUT=$PWD/$OUT ;; esac
[ -x "$BUILD/bin/Nivorelle.scr" ] || { echo "no $BUILD/bin/Nivorelle.scr: build first" >&2; exit 1; }

"$ROOT/tests/support/envwrap.sh" --wm --timeout 60 -- bash -c '
  set -u
  bin=$1 out=$2 locale=$3
  dir=$XDG_CONFIG_HOME/t_vosk_temp
  mkdir -p "$dir"
  printf "[Section]\r\nNum= 2500\r\nBGM\x8b\xe6\x95\xaa= 1\r\nBGM\xd8\xcb\xdf\xb0\xc4= 3\r\n" >"$dir/Nivorelle.ini"
  xdotool mousemove 40 40
  LANG=$locale "$bin/Nivorelle.scr" /c >/dev/null 2>&1 &
  pid=$!
  id=
  for _ in $(seq 1 100); do
    # By its process: the title'"'"'s bytes depend on the locale being there.
    id=$(xdotool search --onlyvisible --pid "$pid" --name Nivorelle 2>/dev/null | head -n1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "dialog did not appear" >&2; kill $pid; exit 1; }
  # Let the banner reach a frame with its lettering; by then the window
  # found is the dialog, not one Qt made on the way.
  sleep 1.6
  id=$(xdotool search --onlyvisible --pid "$pid" --name Nivorelle 2>/dev/null | tail -n1)
  frame=$(xwininfo -tree -id "$id" | sed -n "s/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p")
  root=$(xwininfo -root | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")
  [ -n "$frame" ] && [ "$frame" != "$root" ] || frame=$id
  import -window "$frame" "$out"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  true
' _ "$BUILD/bin" "$OUT" "$LOCALE"
echo "wrote $OUT"
