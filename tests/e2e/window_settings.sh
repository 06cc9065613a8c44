#!/usr/bin/env bash
# The reader's settings in a real window (Xvfb, no sound device), on the demo:
# at the first page, ESC and the reader's menu's fourth entry open the
# settings; Enter on the first steps the typing delay to 150 % and the
# settings file under XDG_CONFIG_HOME says so at once; Enter on the last
# turns full screen on, kept there too; ESC leaves them; Shift+F3 has hurry
# pass every page and again only those read before, kept as well; the
# third entry of the reader's menu then ends the story with status 0.
# Usage: window_settings.sh STORYPLAY DEMO_FILES GOLDEN_DIR WORKDIR
# Exit status 77 (skipped) only when Xvfb, xdotool or ImageMagick are missing.
set -u
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
storyplay=$(abs "$1") files=$(abs "$2") golden=$(abs "$3") work=$(abs "$4")

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool import compare convert

rm -rf "$work" && mkdir -p "$work/play" "$work/config/quonfield-story-kit" && cd "$work" || exit 1
cp "$files"/*.GDF "$files"/*.PAL "$files"/*.MID "$files"/*.str play/ || exit 1
settings=$work/config/quonfield-story-kit/settings

start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config

"$storyplay" --scale 1 --no-sound -C play DEMO >out.txt 2>err.txt &
play_pid=$!
wait_for 20 sh -c 'xdotool search --name "^storyplay" >wid.txt' || fail "no storyplay window"
wid=$(head -1 wid.txt)
xdotool mousemove --window "$wid" 600 400
xdotool windowfocus "$wid"
kept() { grep -qx "$1" "$settings" 2>/dev/null; }

wait_for 20 shows first-page.png 560 480 || fail "the first page never showed"
xdotool key --delay 150 Escape Down Down Down Return
sleep 0.5
xdotool key Return
wait_for 5 kept "text-delay = 150" || fail "the typing delay was not kept: $(cat "$settings")"
xdotool key --delay 150 Down Down Down Down Return
wait_for 5 kept "fullscreen = 1" || fail "full screen was not kept: $(cat "$settings")"
kept "text-delay = 150" || fail "the first change was lost: $(cat "$settings")"
xdotool key Escape
sleep 0.5
xdotool key shift+F3
wait_for 5 kept "skip-all = 1" || fail "Shift+F3 did not set skip-all: $(cat "$settings")"
xdotool key shift+F3
wait_for 5 kept "skip-all = 0" || fail "Shift+F3 again did not clear skip-all: $(cat "$settings")"

xdotool key --delay 150 Escape Down Down Return
sleep 1
xdotool key Return
wait_for 20 exited || fail "the reader's third entry did not end the story"
wait "$play_pid"; status=$?; play_pid=
[ $status -eq 0 ] || fail "exit status $status, want 0"
grep -q 'timer' err.txt && fail "timer not given back"
echo "the reader's settings in a window: stepped in the menu and with Shift+F3, kept in the settings file"
exit 0
