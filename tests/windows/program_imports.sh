#!/bin/bash
# A Windows program ships alone: it may import system DLLs only, so the C
# and C++ runtimes (and winpthreads) must be linked in.
#   program_imports.sh PROGRAM
set -u
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|GLU32|msvcrt|WINMM|COMDLG32|SHELL32|ADVAPI32|COMCTL32|VERSION)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports read from $1" >&2; exit 1; }
echo "$1 imports:" $imports
bad=$(echo "$imports" | grep -Eiv "$allowed")
[ -z "$bad" ] || { echo "not a system DLL:" $bad >&2; exit 1; }
