#!/bin/bash
# The GL calls of the scene's first frames, written so that two builds (or
# two ways of drawing) compare with diff:
#   bench/renderer/gl_trace.sh OUT_DIR PROGRAM [ARGS...]
# PROGRAM is a build's nv_scene_frames (build/bench-support/), ARGS go to
# it (--frames, --monitors...). It runs under apitrace in a private world
# (tests/support/envwrap.sh --x) whose hand-over folder holds a settings
# file and both pictures, and leaves in OUT_DIR:
#   calls.txt  every GL, GLU-made and GLX call as apitrace dumps it, call
#              numbers left out and addresses masked (they change from run
#              to run); apitrace rounds floats to 7 digits
#   exact.txt  the renderer's own calls with every argument exact
# NV_TRACE_SETTINGS gives the settings file's lines after [Section]
# (default "Num= 300"; empty for an empty file).
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  shift
  out=$1 program=$2
  shift 2
  folder=$XDG_CONFIG_HOME/t_vosk_temp
  mkdir -p "$folder"
  printf '[Section]\r\n%s\r\n' "${NV_TRACE_SETTINGS-Num= 300}" >"$folder/Nivorelle.ini"
  # Two 256 x 256 24-bit pictures that differ, so a swapped side shows.
  python3 - "$folder" <<'PY'
import struct, sys
def bmp(path, f):
    w = h = 256
    rows = b"".join(bytes(c for x in range(w) for c in f(x, y)) for y in range(h))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, "wb").write(head + info + rows)
bmp(sys.argv[1] + "/Tavorine1.alo", lambda x, y: (x, y, 255 - x))
bmp(sys.argv[1] + "/Tavorine2.alo", lambda x, y: (255 - y, x ^ y, y))
PY
  apitrace trace -o "$NV_WORLD/scene.trace" "$program" --record "$out/exact.txt" "$@" >/dev/null
  apitrace dump --color=never --call-nos=no "$NV_WORLD/scene.trace" |
    sed -E 's/0x[0-9a-f]{8,}/0xADDR/g; /^\/\/ process\.name/d' >"$out/calls.txt"
  exit 0
fi

[ $# -ge 2 ] || { sed -n '2,16p' "$0" >&2; exit 2; }
command -v apitrace >/dev/null || { echo "gl_trace.sh: apitrace is not installed" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
exec "$here/../../tests/support/envwrap.sh" --x --timeout 300 -- \
  "$here/gl_trace.sh" --inside "$out" "$program" "$@"
