#!/usr/bin/env bash
# The one start-up of an X server of our own, for every run in a window (the
# shell tests, the benchmarks): Xvfb on a display it picks itself, 1400x1100
# at 24 bits, black root, no reset when its last client goes, waited for until
# it takes clients. Servers that others start at the same moment can get in
# each other's way, so one that takes no clients is replaced (five tries).
#
# Sourced (shell tests): start_xvfb starts it as a child of the caller, sets
# xvfb_pid and exports DISPLAY; with_xvfb_cleanup also ends it at exit.
# Run (programs in other languages): prints "DISPLAY PID" on one line and
# leaves the server running; the caller ends it with kill PID.
# Either way a server that cannot be had is said on stderr, status 1.

# start_xvfb: sets xvfb_pid and DISPLAY, or says why not and returns 1.
start_xvfb() {
  local dir attempt
  xvfb_pid=
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "Xvfb or xdotool is not installed (./kit deps installs them)" >&2
    return 1
  fi
  dir=$(mktemp -d "${TMPDIR:-/tmp}/qsk-xvfb.XXXXXX") || return 1
  for attempt in 1 2 3 4 5; do
    Xvfb -displayfd 3 -br -noreset -screen 0 1400x1100x24 -nolisten tcp \
      3>"$dir/display" >/dev/null 2>"$dir/log" &
    xvfb_pid=$!
    if _xvfb_answers "$dir/display"; then
      rm -rf "$dir"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    [ $attempt -lt 5 ] && sleep 0.$((RANDOM % 10))
  done
  echo "no working Xvfb: $(cat "$dir/log")" >&2
  rm -rf "$dir"
  return 1
}

# _xvfb_answers FILE: the server wrote its display number into FILE and takes
# clients there.
_xvfb_answers() {
  local _
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.1; done
  [ -s "$1" ] || return 1
  export DISPLAY=:$(head -1 "$1")
  for _ in $(seq 30); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# with_xvfb_cleanup: at exit, on_cleanup (if the script defines it) runs
# while the server is still there; then the processes in keys_pid, play_pid
# and xvfb_pid are ended and waited for.
with_xvfb_cleanup() {
  keys_pid= play_pid= xvfb_pid=
  trap _xvfb_cleanup EXIT
}
_xvfb_cleanup() {
  declare -F on_cleanup >/dev/null && on_cleanup
  local pid
  for pid in "$keys_pid" "$play_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  wait 2>/dev/null
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  start_xvfb || exit 1
  echo "$DISPLAY $xvfb_pid"
fi
