#!/usr/bin/env bash
# The reader's controls in a real window (Xvfb, no sound device), played with
# X events from xdotool, on the demo:
#  1. Ctrl held from the start hurries through the logo and the pages to the
#     choice menu, which waits (golden/choice-menu.png);
#  2. Page Up three times shows the first page as it was at its prompt
#     (golden/first-page.png), Page Down three times the menu again;
#  3. the pointer over the second entry and a click choose it;
#  4. F7 twice and F6 set the volume to 80 % and mute it: the settings file
#     under XDG_CONFIG_HOME says so, and the WAV of the run is silent from
#     soon after the mute to its end;
#  5. F2: the page after the menu (golden/branch-second.png) turns by itself;
#  6. Alt+Enter: full screen is kept in the settings too; then Ctrl held again
#     hurries to the end: status 0, the second entry in QUON.SAV.
# Usage: window_reading.sh STORYPLAY DEMO_FILES GOLDEN_DIR WORKDIR
# Exit status 77 (skipped) only when Xvfb, xdotool or ImageMagick are missing.
set -u
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
storyplay=$(abs "$1") files=$(abs "$2") golden=$(abs "$3") work=$(abs "$4")

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool import compare convert

rm -rf "$work" && mkdir -p "$work/play" "$work/config/quonfield-story-kit" && cd "$work" || exit 1
cp "$files"/*.GDF "$files"/*.PAL "$files"/*.MID "$files"/*.str play/ || exit 1
settings=$work/config/quonfield-story-kit/settings
# Hurry passes every page, read before or not.
printf 'auto-pause = 1.5\nskip-all = 1\n' >"$settings"
on_cleanup() { xdotool keyup Control_L 2>/dev/null; }

start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config

not() { ! "$@"; }
# Pictures are compared at the window's left (shows GOLDEN W H): the
# indicator is drawn in its top right corner.

"$storyplay" --scale 1 --wav "$work/run.wav" -C play DEMO >out.txt 2>err.txt &
play_pid=$!
wait_for 20 sh -c 'xdotool search --name "^storyplay" >wid.txt' || fail "no storyplay window"
wid=$(head -1 wid.txt)
xdotool mousemove --window "$wid" 600 400
xdotool windowfocus "$wid"

# 1. Hurry to the menu; it waits there with Ctrl still held.
start=$(date +%s.%N)
xdotool keydown Control_L
wait_for 30 shows choice-menu.png 161 65 || fail "hurrying never reached the choice menu"
reached=$(date +%s.%N)
sleep 0.5
shows choice-menu.png 161 65 || fail "the menu did not wait while hurrying"
xdotool keyup Control_L
echo "hurry: the choice menu (about 21 s of the story's time) after $(awk "BEGIN { print $reached - $start }") s"

# 2. Back three prompts to the first page, then forward to the menu again.
xdotool key --delay 150 Page_Up Page_Up Page_Up
wait_for 5 shows first-page.png 560 480 || fail "looking back did not show the first page"
xdotool key --delay 150 Page_Down Page_Down Page_Down
wait_for 5 shows choice-menu.png 161 65 || fail "looking forward did not come back to the menu"

# 3. The pointer on the second entry (rows 32-47), then a click.
xdotool mousemove --window "$wid" 40 40
sleep 0.3
xdotool click 1

# 4. Volume 80 %, then muted.
xdotool key --delay 100 F7 F7 F6
wait_for 5 grep -q "mute = 1" "$settings" || fail "muting was not kept: $(cat "$settings")"
grep -q "volume = 80" "$settings" || fail "the volume was not kept: $(cat "$settings")"
grep -q "auto-pause = 1.5" "$settings" || fail "the settings read at the start were lost"

# 5. Pages turn by themselves.
xdotool key F2
wait_for 30 shows branch-second.png 560 480 || fail "the page after the second entry never showed"
wait_for 10 not shows branch-second.png 560 480 || fail "the page did not turn by itself"

# Full screen is kept too.
xdotool key alt+Return
wait_for 5 grep -q "fullscreen = 1" "$settings" || fail "full screen was not kept: $(cat "$settings")"

# 6. Hurry to the end.
xdotool keydown Control_L
wait_for 60 exited || fail "hurrying did not reach the end"
xdotool keyup Control_L
wait "$play_pid"; status=$?; play_pid=
[ $status -eq 0 ] || fail "exit status $status, want 0"
[ "$(od -An -tu1 -j5 -N1 play/QUON.SAV | tr -d ' ')" = 2 ] || fail "variable 5 is not 2 (second entry)"
grep -q 'timer' err.txt && fail "timer not given back"

# The WAV: music before the mute, none in its last half.
[ -s run.wav ] || fail "no WAV written"
size=$(stat -c %s run.wav)
half=$(( (size - 44) / 2 / 4 * 4 ))
head -c "$half" /dev/zero >zero.bin
tail -c "$half" run.wav | cmp -s - zero.bin || fail "the WAV is not silent after the mute"
head -c 441044 run.wav | tail -c 441000 | cmp -s - <(head -c 441000 /dev/zero) &&
  fail "the WAV has no music before the mute"
echo "reader's controls in a window: hurry, looking back, the pointer, auto-advance and the volume as expected"
exit 0
