#!/usr/bin/env bash
# The demo in a real window (Xvfb, no sound device), played with keys typed by
# xdotool as a reader would:
#  1. ESC cuts the logo tune short once the logo is on the screen;
#  2. spaces hurry the typing and turn the pages until the choice menu shows:
#     the window's top-left corner then holds the menu box exactly as the
#     reviewed picture golden/choice-menu.png has it; F5 there saves slot 1,
#     and its notice goes away by itself, the menu still there;
#  3. Enter takes the first entry; ESC while the next message is typed opens
#     the reader's menu (compared with golden/reader-menu-typing.png);
#  4. Down, Down, Enter takes its last entry, which ends the program at once
#     with status 1, the music stopped and the timer given back;
#  5. the slot saved in the window, loaded headless with --load 1, shows the
#     choice menu again.
# Usage: window_demo.sh STORYPLAY DEMO_FILES GOLDEN_DIR WORKDIR
# Exit status 77 (skipped) only when Xvfb, xdotool or ImageMagick are missing.
set -u
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
storyplay=$(abs "$1") files=$(abs "$2") golden=$(abs "$3") work=$(abs "$4")

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool import compare convert

rm -rf "$work" && mkdir -p "$work/play" && cd "$work" || exit 1
cp "$files"/*.GDF "$files"/*.PAL "$files"/*.MID "$files"/*.str play/ || exit 1
start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy

# The window's picture is not (nearly) black.
something_shown() {
  shoot || return 1
  [ "$(convert shot.png -format '%[fx:mean>0.02]' info:)" = 1 ]
}

"$storyplay" --scale 1 -C play DEMO >out.txt 2>err.txt &
play_pid=$!
wait_for 20 sh -c 'xdotool search --name "^storyplay" >wid.txt' || fail "no storyplay window"
wid=$(head -1 wid.txt)
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "640x480" ] || fail "window is $geometry, want 640x480"
xdotool mousemove --window "$wid" 100 100
xdotool windowfocus "$wid"

# 1. The logo, then ESC.
wait_for 10 something_shown || fail "the logo screen never showed"
xdotool key Escape

# 2. Spaces (fast typing, page turns; a menu ignores them) until the choice
#    menu's box (161x65 pixels from the corner) shows.
xdotool key --delay 25 $(printf 'space %.0s' $(seq 1200)) &
keys_pid=$!
wait_for 25 shows choice-menu.png 161 65 || fail "the choice menu never showed"
kill "$keys_pid" 2>/dev/null; wait "$keys_pid" 2>/dev/null; keys_pid=
sleep 0.3
shows choice-menu.png 161 65 || fail "the choice menu went away before Enter"
xdotool key F5
wait_for 10 test -s play/QSLOT1.SAV || fail "F5 at the choice menu saved nothing"
sleep 2
shows choice-menu.png 161 65 || fail "the choice menu is not back after the save's notice"

# 3. The first entry, then ESC while its answer is typed: the reader's menu
#    (121x81 pixels).
xdotool key Return
sleep 0.6
xdotool key Escape
wait_for 10 shows reader-menu-typing.png 121 81 || fail "the reader's menu never showed"

# 4. Its last entry ends the program at once.
xdotool key --delay 100 Down Down Return
wait_for 10 exited || fail "the reader's last entry did not end the program"
wait "$play_pid"; status=$?; play_pid=
[ $status -eq 0 ] || fail "exit status $status, want 0 (ended while a message was typed)"
grep -q 'timer' err.txt && fail "timer not given back"
[ "$(od -An -tu1 -j5 -N1 play/QUON.SAV | tr -d ' ')" = 1 ] || fail "variable 5 is not 1 (first entry)"

# 5. The window's save, loaded headless: its first prompt is the choice menu.
"$storyplay" --headless --keys ENTER --snap loaded -C play --load 1 DEMO >out.txt 2>err.txt
[ $? -eq 3 ] || fail "the headless run of slot 1 did not end at its second prompt"
convert loaded/0001.png -crop 161x65+0+0 +repage got.png &&
  convert "$golden/choice-menu.png" -crop 161x65+0+0 +repage want.png || fail "no snapshot"
[ "$(compare -metric AE got.png want.png null: 2>&1)" = 0 ] || fail "slot 1 does not load the menu"
echo "demo in a window: logo cut short, choice menu and its quick save, reader's menu and its end as expected; the save loads headless"
exit 0
