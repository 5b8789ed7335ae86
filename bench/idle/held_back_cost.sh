#!/bin/sh
# The idle watcher's cost while a run is held back: an inhibition over the
# bus (a film playing) past the idle time, 60 s of wakeups (context
# switches) and CPU ticks, then the film's end to the saver's window.
# Run inside the X test world:
#   NV_BIN_DIR=build/bin NV_SOURCE_DIR=$PWD tests/support/envwrap.sh --wm -- bench/idle/held_back_cost.sh
set -eu
T=$(mktemp -d)
"$NV_BIN_DIR/nivorelle-idle" --idle 2 2>"$T/log" &
W=$!
python3 "$NV_SOURCE_DIR/tests/launcher/idle/inhibit_holder.py" "$T/cookie" &
H=$!
while [ ! -s "$T/cookie" ]; do sleep 0.05; done
xdotool mousemove 40 40
while ! grep -q 'held back' "$T/log"; do sleep 0.1; done
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$W/status"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$W/stat"; }
s0=$(switches); t0=$(ticks)
sleep 60
s1=$(switches); t1=$(ticks)
echo "held back 60 s: $((s1 - s0)) wakeups, $((t1 - t0)) CPU ticks ($(getconf CLK_TCK)/s)"
start=$(date +%s%N)
kill -USR1 $H
while [ -z "$(xdotool search --name '^Tavorine_VC$' 2>/dev/null)" ]; do sleep 0.02; done
end=$(date +%s%N)
echo "UnInhibit to the run's window: $(( (end - start) / 1000000 )) ms"
kill $W $H
wait $W 2>/dev/null || true
cat "$T/log"
rm -rf "$T"
