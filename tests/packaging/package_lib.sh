# Sourced by the package tests that run the unpacked package under a host.

ours() {  # pids whose program file lies under $OURS
  # One find, not a readlink per process: a busy machine has thousands.
  find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$OURS*" 2>/dev/null |
    sed -n 's|^/proc/\([0-9][0-9]*\)/exe$|\1|p'
}
