#!/bin/bash
# What ./dev installs on a fresh Debian 12: makes a bare system with
# debootstrap (--variant=minbase) in a temporary folder, clones this tree's
# committed HEAD into it, runs `./dev run` there as a new user would (a root
# login's PATH and HOME, nothing else), and prints the packages, the download
# and the disk before and after, and the time. With --test it then installs
# what `./dev test` adds (`./dev install`: the Windows build first, then the
# test worlds) and prints the same for each, without running the suite.
#
#   sudo bench/fresh_system.sh [--test] [--cpus N] [--keep] [--shot FILE] [MIRROR]
#
# MIRROR defaults to the first Debian one in this machine's apt sources.
# --cpus N runs everything in the fresh system on N processors (taskset), so
# `./dev` builds with N jobs; --keep leaves the system in place (its folder is
# printed); --shot copies the run's screenshot out. Needs root, debootstrap
# and a few GB in ${TMPDIR:-/var/tmp}; takes a few minutes.
set -euo pipefail

want_test=0 keep=0 cpus="" shot="" mirror=""
while [ $# -gt 0 ]; do
  case "$1" in
    --test) want_test=1 ;;
    --keep) keep=1 ;;
    --cpus) cpus=$2; shift ;;
    --shot) shot=$2; shift ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    -*) echo "fresh_system: unknown option $1" >&2; exit 2 ;;
    *) mirror=$1 ;;
  esac
  shift
done
[ "$(id -u)" = 0 ] || { echo "fresh_system: needs root (debootstrap, chroot, mount)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh_system: needs debootstrap" >&2; exit 2; }
tree=$(cd "$(dirname "$0")/.." && pwd)

# The mirror this machine reaches: deb822 sources first, then one-line ones.
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    sed -nE 's|^URIs: *([^ ]*/debian)/?$|\1|p' | head -n1)
  [ -n "$mirror" ] || mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -nE 's|^deb +(\[[^]]*\] +)?([^ ]*/debian)/? +bookworm .*|\2|p' | head -n1)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/nvfresh.XXXXXX")
# Its root folder as any system's: the tests run programs as other users.
chmod 755 "$root"
mounted=()
cleanup() {
  local pid i
  # Whatever still runs inside (a daemon a package started) keeps the mounts busy.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null ||
      echo "fresh_system: could not unmount ${mounted[i]}" >&2
  done
  if [ "$keep" = 1 ]; then
    echo "fresh_system: the system is kept in $root"
  elif ! grep -qF " $root/" /proc/mounts; then
    rm -rf "$root"
  else
    echo "fresh_system: $root still has mounts; left in place" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

in_root() {
  local runner=()
  [ -n "$cpus" ] && runner=(taskset -c "0-$((cpus - 1))")
  "${runner[@]}" chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"
}

# packages, downloaded bytes (what apt fetched and keeps in its cache), bytes on disk
measure() {
  local packages download disk
  packages=$(in_root dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed')
  download=$(find "$root/var/cache/apt/archives" -name '*.deb' -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  disk=$(du -sxb "$root" | cut -f1)
  echo "$packages $download $disk"
}

mb() { awk -v b="$1" 'BEGIN {printf "%.0f MB", b / 1e6}'; }

# report NAME BEFORE AFTER SECONDS
report() {
  local name=$1 seconds=$4
  read -r p0 d0 s0 <<<"$2"
  read -r p1 d1 s1 <<<"$3"
  printf '%s: %d -> %d packages (+%d), %s downloaded, %s -> %s on disk (+%s), %d s\n' \
    "$name" "$p0" "$p1" $((p1 - p0)) "$(mb $((d1 - d0)))" "$(mb "$s0")" "$(mb "$s1")" \
    "$(mb $((s1 - s0)))" "$seconds"
}

echo "fresh_system: debootstrap --variant=minbase bookworm $root $mirror"
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 20 "$root.debootstrap.log" >&2; rm -f "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
echo "fresh_system: debootstrap took $((SECONDS - start)) s"

# This machine's apt sources (those in use), name service, and no services
# started by packages inside the fresh system.
rm -f "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -q 'bookworm' "$f" || continue
  grep -qE '^ *(deb|URIs:)' "$f" || continue
  mkdir -p "$root$(dirname "$f")"
  cp "$f" "$root$f"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
mount -t tmpfs tmpfs "$root/tmp" && mounted+=("$root/tmp")

git clone --quiet "$tree" "$root/root/nivorelle"
echo "fresh_system: cloned $(git -C "$root/root/nivorelle" log -1 --format='%h %s')"

# stage NAME COMMAND: runs COMMAND in the tree inside, and reports.
stage() {
  local name=$1 before after t rc=0 log
  shift
  log=$root.$(echo "$name" | tr -cs 'a-z0-9' _)log
  before=$(measure)
  t=$SECONDS
  echo "fresh_system: $name"
  in_root bash -c 'cd /root/nivorelle && exec "$@"' _ "$@" >"$log" 2>&1 || rc=$?
  t=$((SECONDS - t))
  after=$(measure)
  if [ "$rc" != 0 ]; then
    tail -n 40 "$log" >&2
    echo "fresh_system: $name failed (status $rc); the log is $log" >&2
    exit 1
  fi
  rm -f "$log"
  results+=("$(report "$name" "$before" "$after" "$t")")
  echo "${results[-1]}"
}

results=()
stage "./dev run" ./dev run
shotfile=$root/root/nivorelle/build/screenshot.png
[ -s "$shotfile" ] || { echo "fresh_system: ./dev run wrote no screenshot" >&2; exit 1; }
[ -z "$shot" ] || cp "$shotfile" "$shot"
brightest=$(in_root convert /root/nivorelle/build/screenshot.png -format '%[fx:maxima]' info:)
[ "$brightest" != 0 ] || { echo "fresh_system: the screenshot is black" >&2; exit 1; }
results+=("  screenshot: $(stat -c %s "$shotfile") bytes, brightest $brightest")
build_size=$(du -sxb "$root/root/nivorelle/build" | cut -f1)
results+=("  of the disk: the build folder $(mb "$build_size")")
if [ "$want_test" = 1 ]; then
  stage "./dev install build windows" ./dev install build windows
  stage "./dev install test" ./dev install test
fi

echo
echo "On $(in_root nproc) processors, from $mirror:"
printf '%s\n' "${results[@]}"
