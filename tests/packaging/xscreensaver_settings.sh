#!/bin/bash
# Debian's xscreensaver-settings reads the package's saver entry without a
# warning, and rebuilds a programs: line that carries the run's overrides
# from its sliders and checkboxes: every option kept at a value of its own,
# dropped at its default. The tool only reads its compiled-in config folder;
# a private mount namespace puts the entry there for this script alone.
# Run inside envwrap --x, as root:
#   tests/support/envwrap.sh --x --timeout 60 -- tests/packaging/xscreensaver_settings.sh
set -u
fail() { echo "FAIL: $*" >&2; exit 1; }
: "${TEST_TMPDIR:?run inside envwrap}" "${DISPLAY:?run inside envwrap --x}" "${NV_SOURCE_DIR:?}"
T=$TEST_TMPDIR
CONFIG=/usr/share/xscreensaver/config
[ -d "$CONFIG" ] || fail "no $CONFIG: is xscreensaver-data installed?"
if [ "${NV_IN_NAMESPACE:-}" != 1 ]; then
  exec unshare -m --propagation private env NV_IN_NAMESPACE=1 "$0" "$@"
fi
mkdir -p "$T/config"
cp "$NV_SOURCE_DIR/packaging/nivorelle.xml" "$T/config/" || fail "no entry to copy"
mount --bind "$T/config" "$CONFIG" || fail "cannot mount over $CONFIG"

# The line the tool shows for a programs: line, once it has read the entry.
rebuilt() {
  local home=$T/home$1 log=$T/settings$1.log line=""
  mkdir -p "$home"
  printf 'mode: one\nselected: 0\nprograms: GL: %s \\n\n' "$2" >"$home/.xscreensaver"
  # No saver of ours is found: the preview it starts goes nowhere.
  env HOME="$home" PATH=/usr/bin:/bin xscreensaver-settings --debug >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    line=$(grep -A1 'reading .*/nivorelle.xml' "$log" | sed -n 's/.*scheduling preview "\(.*\)"$/\1/p' | head -n1)
    [ -n "$line" ] && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q 'reading .*/nivorelle.xml' "$log" || { cat "$log" >&2; fail "the entry was not read"; }
  if grep -i 'warning\|not a valid option' "$log" >&2; then fail "the tool warned about: $2"; fi
  echo "$line"
}

check() {  # case, programs: line, the line expected back
  local got
  got=$(rebuilt "$1" "$2") || exit 1
  [ "$got" = "$3" ] || fail "\"$2\" came back as \"$got\", not \"$3\""
  echo "ok: \"$2\" -> \"$got\""
}

check 1 "nivorelle --root" "nivorelle --root"
check 2 "nivorelle --root --count 300 --max-fps 20 --primary-only --keep-aspect" \
  "nivorelle --root --count 300 --max-fps 20 --primary-only --keep-aspect"
check 3 "nivorelle --root --count 100 --max-fps 120" "nivorelle --root --count 100 --max-fps 120"
check 4 "nivorelle --root --count 5000 --max-fps 10 --keep-aspect" \
  "nivorelle --root --count 5000 --max-fps 10 --keep-aspect"
# At their defaults the sliders add nothing: the file's values hold.
check 5 "nivorelle --root --count 2000 --max-fps 30" "nivorelle --root"
