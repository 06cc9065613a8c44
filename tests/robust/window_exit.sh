#!/usr/bin/env bash
# The one way out that needs a window: closing it while a song plays and the
# player waits at a prompt. The run ends with status 0, the exit handlers
# having stopped the song (All Sound Off last in the MIDI log) and given the
# timer back (pc prints no "pc: timer ..." line).
# Usage: window_exit.sh STORYPLAY STORYCOMP SEEDGEN X11CLOSE WORKDIR
# Exit status 77 (skipped) only when Xvfb or xdotool are missing.
set -u
storyplay=$1 storycomp=$2 seedgen=$3 x11close=$4 work=$5

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

"$seedgen" . || fail "fuzz_seedgen"
mv SONG0.MID A.MID
printf 'PM A.MID\nPS 1\nthe window closes here\nEND\n' >S.txt
"$storycomp" S >/dev/null || fail "storycomp"

start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy

"$storyplay" --no-sound --midi-log midi.log S >out.txt 2>err.txt &
play_pid=$!
wait_for 10 sh -c 'xdotool search --name "^storyplay S$" >wid.txt' || fail "no window titled 'storyplay S'"
wid=$(head -1 wid.txt)
# The story starts its song at once and waits at the page prompt.
sleep 1
"$x11close" "$wid" || fail "x11close"
wait_for 10 exited || fail "storyplay did not end when its window was closed"
wait "$play_pid"; status=$?; play_pid=
[ "$status" -eq 0 ] || fail "status $status, want 0"
grep -q 'pc: timer' err.txt && fail "the timer was not given back"
grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' err.txt && fail "sanitizer report"
grep -q ' 90$' midi.log || fail "no note was played before the window closed"
tail -48 midi.log | awk '{print $2}' | tr '\n' ' ' >last.txt
want=$(for c in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do printf 'b%s 78 00 ' "$c"; done)
[ "$(cat last.txt)" = "$want" ] || fail "the song was not silenced at the end: $(cat last.txt)"
echo "PASS: closing the window ends the run with the timer given back"
