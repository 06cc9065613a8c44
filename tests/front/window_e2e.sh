#!/usr/bin/env bash
# Whole runs of the window front in a real X server (Xvfb):
#  1. frontprobe draws and plays; keys typed with xdotool reach it as the
#     right BIOS key words; the window (import -window) shows, pixel for
#     pixel at scale 2, the run's final --snap picture; F12 saves the same
#     picture as a PNG and reaches nothing else; ESC ends the run with status 0.
#     Screenshot and snapshot names planted as links are passed over or
#     replaced, never written through.
#  2. The 640x350 mode fills the same 4:3 window, stretched.
#  3. With no sound device, one line on stderr says so and the run goes on;
#     Alt+Enter (full screen and back) reaches nothing.
#  4. When the X server goes away, the run ends (the display library's exit),
#     the exit handlers stopping the music; nothing is left spinning.
#     Closing the window (WM_DELETE_WINDOW, as a close button sends) ends the
#     run at once with status 0, the exit handlers having stopped the music
#     and given the timer back.
# Usage: window_e2e.sh FRONTPROBE X11CLOSE WORKDIR
# Exit status 77 (skipped) only when Xvfb, xdotool or ImageMagick are missing.
set -u
probe=$1 x11close=$2 work=$3

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool import compare convert identify

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy

key_lines() { grep -c '^key ' out1.txt 2>/dev/null || true; }
has_lines() { [ "$(key_lines)" -ge "$1" ]; }

# start_probe RUN ARGS...: frontprobe with ARGS, its output in outRUN.txt and
# errRUN.txt, until it is ready.
start_probe() {
  local run=$1; shift
  "$probe" "$@" >"out$run.txt" 2>"err$run.txt" &
  play_pid=$!
  wait_for 20 grep -q '^ready' "out$run.txt" || fail "run $run: frontprobe did not get ready"
}

# focus_window RUN TITLE: finds the window titled TITLE (sets wid), puts the
# pointer over it and gives it the keyboard.
focus_window() {
  wait_for 10 sh -c "xdotool search --name '^$2\$' >wid.txt" || fail "run $1: no window titled '$2'"
  wid=$(head -1 wid.txt)
  xdotool mousemove --window "$wid" 100 100
  xdotool windowfocus "$wid"
}

# ended_well RUN WHAT: WHAT ended the run, with status 0.
ended_well() {
  wait_for 20 exited || fail "run $1: $2 did not end the run"
  wait "$play_pid"; status=$?; play_pid=
  [ $status -eq 0 ] || fail "run $1: exit status $status after $2"
}

# ---------------------------------------------------------------- run 1
# A folder as a story may ship it: the first two screenshot names are links,
# one pointing nowhere, one at a file of the user's; so is the first snapshot.
echo "the user's own file" >victim
ln -s "$work/planted" screenshot-0001.png
ln -s "$work/victim" screenshot-0002.png
mkdir snap && ln -s "$work/victim" snap/0001.png
start_probe 1 --snap snap song
focus_window 1 "frontprobe song"
[ "$(xdotool getwindowname "$wid")" = "frontprobe song" ] || fail "window title"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "1280x960" ] || fail "window is $geometry, want 1280x960 (scale 2)"

# Keys through the X server's test extension, to the focused window.
sleep 0.3
keys=(a shift+a 1 shift+1 semicolon slash Return BackSpace Tab space
      Up KP_Up Home KP_Home Delete KP_Delete Prior Next F1 F10 ctrl+a alt+x)
want=(1E61 1E41 0231 0221 273B 352F 1C0D 0E08 0F09 3920
      48E0 4800 47E0 4700 53E0 5300 49E0 51E0 3B00 4400 1E01 2D00)
for k in "${keys[@]}"; do
  xdotool key --delay 20 "$k"
  sleep 0.05
done
wait_for 10 has_lines ${#want[@]} || fail "only $(key_lines) of ${#want[@]} keys arrived"
got=($(sed -n 's/^key //p' out1.txt))
[ "${got[*]}" = "${want[*]}" ] || fail "keys: got ${got[*]}, want ${want[*]}"

sleep 0.5 # the frame after the last key's block
import -window "$wid" shot.png || fail "import"
xdotool key F12
wait_for 10 test -s screenshot-0003.png || fail "F12 saved no screenshot-0003.png"
sleep 0.2
[ "$(key_lines)" -eq ${#want[@]} ] || fail "F12 reached the program"
[ ! -e planted ] && [ ! -e "$work/planted" ] || fail "F12 wrote through a dangling link"
[ "$(cat victim)" = "the user's own file" ] || fail "F12 or --snap wrote through a link"
diff_px=$(compare -metric AE screenshot-0003.png shot.png null: 2>&1)
[ "$diff_px" = "0" ] || fail "F12 screenshot differs from the window in $diff_px pixels"

xdotool key Escape
ended_well 1 ESC
[ "$(cat victim)" = "the user's own file" ] || fail "--snap wrote through snap/0001.png"
[ -f snap/0001.png ] && [ ! -L snap/0001.png ] || fail "--snap left the link snap/0001.png"
last_snap=$(ls snap/*.png | tail -1)
convert "$last_snap" -scale 200% snap2x.png
diff_px=$(compare -metric AE shot.png snap2x.png null: 2>&1)
[ "$diff_px" = "0" ] || fail "window differs from $last_snap (x2) in $diff_px pixels"
grep -q '^music stopped' out1.txt || fail "the music was not stopped"
grep -q 'timer' err1.txt && fail "timer not given back"
frames=$(sed -n 's/.*window frames=\([0-9]*\).*/\1/p' out1.txt)
[ "${frames:-0}" -ge 2 ] || fail "frames presented: ${frames:-none}"

# ---------------------------------------------------------------- run 2
start_probe 2 --snap snap350 ega
focus_window 2 "frontprobe ega"
sleep 0.5
import -window "$wid" shot350.png || fail "import"
xdotool key Escape
ended_well 2 ESC
[ "$(identify -format %wx%h snap350/0001.png)" = "640x350" ] || fail "run 2: snap is not 640x350"
convert snap350/0001.png -sample 1280x960! snap350x.png
diff_px=$(compare -metric AE shot350.png snap350x.png null: 2>&1)
[ "$diff_px" = "0" ] || fail "run 2: window differs from the 640x350 snap stretched to 4:3 in $diff_px pixels"

# ---------------------------------------------------------------- run 3
SDL_AUDIODRIVER=no-such-driver start_probe 3 song
focus_window 3 "frontprobe song"
sleep 0.3
xdotool key alt+Return
sleep 0.3
xdotool key alt+Return
sleep 0.3
"$x11close" "$wid" || fail "x11close"
ended_well 3 "closing the window"
grep -q '^music stopped' out3.txt || fail "run 3: the music was not stopped"
grep -q 'timer' err3.txt && fail "run 3: timer not given back"
grep -q '^key ' out3.txt && fail "run 3: a key arrived (Alt+Enter?)"
[ "$(wc -l <err3.txt)" -eq 1 ] && grep -q '^frontprobe: no sound device' err3.txt ||
  fail "run 3: want one line about the missing sound device"
# ---------------------------------------------------------------- run 4
start_probe 4 song
kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
wait_for 10 exited || fail "run 4: the run went on without its X server"
wait "$play_pid"; play_pid=
grep -q '^music stopped' out4.txt || fail "run 4: the music was not stopped"

echo "window front: keys, pictures, screenshot, closing and a lost display all as expected"
exit 0
