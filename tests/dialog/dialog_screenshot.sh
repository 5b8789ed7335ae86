#!/bin/bash
# Screenshot of the settings dialog as a user sees it, for the README.
#
#   tests/dialog/dialog_screenshot.sh [BUILD_DIR]     (default: build)
#
# Starts BUILD_DIR/bin/Nivorelle.scr /c under a private X server with a
# window manager (tests/support/envwrap.sh), with sample settings, and writes
# the dialog's window with its frame to BUILD_DIR/dialog.png.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
[ -x "$BUILD/bin/Nivorelle.scr" ] || { echo "no $BUILD/bin/Nivorelle.scr: build first" >&2; exit 1; }

"$ROOT/tests/support/envwrap.sh" --wm --timeout 60 -- bash -c '
  set -u
  bin=$1 out=$2
  dir=$XDG_CONFIG_HOME/t_vosk_temp
  mkdir -p "$dir"
  printf "[Section]\r\nNum= 2500\r\nBGM\x8b\xe6\x95\xaa= 1\r\nBGM\xd8\xcb\xdf\xb0\xc4= 3\r\n" >"$dir/Nivorelle.ini"
  xdotool mousemove 40 40
  "$bin/Nivorelle.scr" /c >/dev/null 2>&1 &
  pid=$!
  id=
  for _ in $(seq 1 100); do
    id=$(xdotool search --name "^■Nivorelle■$" 2>/dev/null | head -n1) && [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "dialog did not appear" >&2; kill $pid; exit 1; }
  # Let the banner reach a frame with its lettering.
  sleep 1.6
  frame=$(xwininfo -tree -id "$id" | sed -n "s/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p")
  root=$(xwininfo -root | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")
  [ -n "$frame" ] && [ "$frame" != "$root" ] || frame=$id
  import -window "$frame" "$out"
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  true
' _ "$BUILD/bin" "$BUILD/dialog.png"
echo "wrote $BUILD/dialog.png"
