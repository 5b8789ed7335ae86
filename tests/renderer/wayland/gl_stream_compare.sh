#!/bin/bash
# The renderer's GL calls frame by frame, traced (apitrace) in the same
# world on X11 (Xvfb, 1024x768) and natively on Wayland (sway, one output
# of 1024x768), must be the same calls with the same enums and as many of
# them; numbers and addresses are masked (the frame step comes from the
# clock). Window-system calls (glX*, egl*) are the only difference, and
# freeglut's own glFlush before its swap.
#   envwrap.sh --x --sway --outputs 1024x768 -- gl_stream_compare.sh RENDERER [FRAMES]
# Leaves x.calls and wayland.calls (the compared frames) in $TEST_TMPDIR;
# status 0 when they match.
set -u
renderer=$1 frames=${2:-20}
cd "$TEST_TMPDIR" || exit 2
command -v apitrace >/dev/null || { echo "gl_stream_compare: apitrace is not installed" >&2; exit 2; }

# Frames after the first (the set-up's), one line per call, masked.
frames_of() {
  apitrace dump --color=never --call-nos=no "$1" 2>/dev/null | python3 -c '
import re, sys
want = int(sys.argv[1])
frames, cur = [], []
for line in sys.stdin:
    line = line.rstrip("\n")
    if not line or line.startswith("//"):
        continue
    name = line.split("(")[0]
    if "SwapBuffers" in name:
        frames.append(cur)
        cur = []
        continue
    if name.startswith(("glX", "egl")) or name == "glFlush":
        continue
    cur.append(re.sub(r"0x[0-9a-f]+|-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?", "N", line))
frames = frames[1:want + 1]
if len(frames) < want:
    sys.exit(1)
for i, f in enumerate(frames):
    print("# frame %d: %d calls" % (i + 2, len(f)))
    print("\n".join(f))
' "$frames"
}

# Traces a run until it has swapped enough frames, then ends it with a key.
trace() {
  local out=$1 key=$2
  shift 2
  "$@" &
  local pid=$! i
  for i in $(seq 1 300); do
    frames_of "$out.trace" >"$out.calls" && break
    sleep 0.2
  done
  eval "$key"
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  wait "$pid"
  frames_of "$out.trace" >"$out.calls"
}

trace x "xdotool key a" apitrace trace -o x.trace "$renderer" --x11 --count 300 >/dev/null 2>&1
trace wayland "wtype -s 300 -k a" env -u DISPLAY apitrace trace --api egl -o wayland.trace \
  "$renderer" --wayland --count 300 >/dev/null 2>&1
x=$(grep -c '^# frame' x.calls) w=$(grep -c '^# frame' wayland.calls)
echo "frames compared: X11 $x, Wayland $w; calls a frame: $(sed -n 's/^# frame 2: //p' x.calls) / $(sed -n 's/^# frame 2: //p' wayland.calls)"
[ "$x" = "$frames" ] && [ "$w" = "$frames" ] || { echo "gl_stream_compare: too few frames traced" >&2; exit 1; }
diff -u x.calls wayland.calls | head -40
cmp -s x.calls wayland.calls
