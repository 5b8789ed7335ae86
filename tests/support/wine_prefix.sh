#!/bin/bash
# Makes the Wine prefix that every Windows test's world clones (envwrap.sh
# --wine): 64-bit, fresh, with the crash dialog off so a crash ends instead
# of waiting for a click.
#
#   wine_prefix.sh DIR      (DIR is removed first; DIR/.nv-ready marks it done)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: wine_prefix.sh DIR" >&2; exit 2; }
dir=$1
rm -rf "$dir" "$dir.home"
mkdir -p "$dir.home"
# Wine writes into HOME: a private one, never the user's.
export HOME=$dir.home WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 WINEARCH=win64
unset DISPLAY
wineboot --init >/dev/null 2>&1
wineserver -w
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$dir/.nv-ready"
