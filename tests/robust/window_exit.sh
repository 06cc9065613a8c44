#!/usr/bin/env bash
# The one way out that needs a window: closing it while a song plays and the
# player waits at a prompt. The run ends with status 0, the exit handlers
# having stopped the song (All Sound Off last in the MIDI log) and given the
# timer back (pc prints no "pc: timer ..." line).
# Usage: window_exit.sh STORYPLAY STORYCOMP SEEDGEN X11CLOSE WORKDIR
# Exit status 77 (skipped) only when Xvfb or xdotool are missing.
set -u
storyplay=$1 storycomp=$2 seedgen=$3 x11close=$4 work=$5

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (./kit deps installs it)"
    exit 77
  fi
done

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
xvfb_pid= play_pid=
cleanup() {
  [ -n "$play_pid" ] && kill "$play_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f err.txt ] && { echo "--- stderr"; cat err.txt; }; exit 1; }

"$seedgen" . || fail "fuzz_seedgen"
mv SONG0.MID A.MID
printf 'PM A.MID\nPS 1\nthe window closes here\nEND\n' >S.txt
"$storycomp" S >/dev/null || fail "storycomp"

Xvfb -displayfd 3 -screen 0 1400x1100x24 -nolisten tcp 3>display.txt 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=:$(head -1 display.txt)
export SDL_AUDIODRIVER=dummy

"$storyplay" --no-sound --midi-log midi.log S >out.txt 2>err.txt &
play_pid=$!
wid=
for _ in $(seq 100); do
  wid=$(xdotool search --name '^storyplay S$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no window titled 'storyplay S'"
# The story starts its song at once and waits at the page prompt.
sleep 1
"$x11close" "$wid" || fail "x11close"
status=
for _ in $(seq 100); do
  if ! kill -0 "$play_pid" 2>/dev/null; then
    wait "$play_pid"
    status=$?
    play_pid=
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || fail "storyplay did not end when its window was closed"
[ "$status" -eq 0 ] || fail "status $status, want 0"
grep -q 'pc: timer' err.txt && fail "the timer was not given back"
grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' err.txt && fail "sanitizer report"
grep -q ' 90$' midi.log || fail "no note was played before the window closed"
tail -48 midi.log | awk '{print $2}' | tr '\n' ' ' >last.txt
want=$(for c in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do printf 'b%s 78 00 ' "$c"; done)
[ "$(cat last.txt)" = "$want" ] || fail "the song was not silenced at the end: $(cat last.txt)"
echo "PASS: closing the window ends the run with the timer given back"
