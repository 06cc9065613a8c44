#!/usr/bin/env bash
# storyplay --watch in a real window (Xvfb): the author changes the script on
# disk while a page waits, and
#  1. the story goes on in the new text, from the same place: the waiting
#     message is shown again as the new script has it, the next page is the
#     new one, and QUON.SAV keeps the variable set before the change;
#  2. a change that breaks the script (a character the player cannot show)
#     leaves the story running: storycomp's error is on stderr, and the next
#     page comes as the running text has it;
#  3. a change that takes the waiting message away goes on from the start of
#     its scene, and says so.
# The pages are held against those a headless run of the same text shows
# from its label SCENE, in the message area (the corner shows how the
# compile went). storycomp is the one beside STORYPLAY, as the watch finds it.
# Usage: watch_window.sh STORYPLAY DEMOFILES WORKDIR
# Exit status 77 (skipped) only when Xvfb, xdotool or ImageMagick are missing.
set -u
storyplay=$1 demo=$2 work=$3

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool import compare convert
storycomp=$(dirname "$storyplay")/storycomp

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp "$demo"/LOGO.* "$demo"/BYE.MID "$demo"/VILLAGE.* . || exit 1
start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy

script() { printf '%s\n' "$@" >STORY.txt; }
# expect NAME LINE...: the page the script LINE... shows first from its
# label SCENE, as a headless run draws it: NAME.png, its message area.
expect() {
  local name=$1; shift
  mkdir -p "want/$name" && printf '%s\n' "$@" >"want/$name/STORY.txt" &&
    cp LOGO.* BYE.MID VILLAGE.* "want/$name/" &&
    (cd "want/$name" && "$storycomp" --quiet STORY 2>/dev/null &&
      "$storyplay" --headless --no-sound --snap snap --keys "" --at SCENE STORY >/dev/null 2>&1)
  convert "want/$name/snap/0001.png" -crop 560x96+0+384 +repage "want/$name.png" ||
    fail "no picture of $name"
}
# shows NAME: the window's message area (at scale 2, sampled down) is NAME's.
shows() {
  import -window "$wid" shot.png 2>/dev/null &&
    convert shot.png -sample 50% -crop 560x96+0+384 +repage got.png &&
    [ "$(compare -metric AE got.png "want/$1.png" null: 2>&1)" = 0 ]
}

head=("VW 5 7" "SCENE" "SPI VILLAGE.GDF VILLAGE.PAL")
v1=("${head[@]}" "PS 1" "first words" "PS 1" "second words" "PS 1" "third words" "END")
v2=("${head[@]}" "PS 1" "first words, mended" "PS 1" "second words, mended" "PS 1" "third words" "END")
v3=("${head[@]}" "PS 1" "first words, mended" "PS 1" "second words, mended" "PS 1" "third 😀 words" "END")
v4=("${head[@]}" "PS 1" "other words" "END")
expect first "${v1[@]}"
expect first2 "${v2[@]}"
expect second2 "${head[@]}" "PS 1" "second words, mended" "END"
expect third "${head[@]}" "PS 1" "third words" "END"
expect other "${v4[@]}"

script "${v1[@]}"
"$storycomp" --quiet STORY 2>err-compile.txt || fail "the script does not compile"

"$storyplay" --no-sound --watch STORY >out1.txt 2>err1.txt &
play_pid=$!
wait_for 10 sh -c "xdotool search --name '^storyplay' >wid.txt" || fail "no window"
wid=$(head -1 wid.txt)
wait_for 20 shows first || fail "the first page never came"

# --- 1: the waiting page and the next one in the new text; variables kept.
script "${v2[@]}"
wait_for 10 shows first2 || fail "the waiting page was not shown again in the new text"
[ "$(od -An -tu1 -j5 -N1 QUON.SAV | tr -d ' ')" = 7 ] || fail "QUON.SAV lost variable 5"
xdotool key --window "$wid" Return
wait_for 10 shows second2 || fail "the next page is not the new one"

# --- 2: a script that no longer compiles leaves the story as it runs.
script "${v3[@]}"
wait_for 10 grep -q 'STORY.txt:9.*Johab' err1.txt || fail "storycomp's error is not on stderr"
sleep 0.3
kill -0 "$play_pid" 2>/dev/null || fail "the story ended with the broken script"
xdotool key --window "$wid" Return
wait_for 10 shows third || fail "the story did not go on in its running text"

# --- 3: the waiting message taken away: the start of its scene, said so.
script "${v4[@]}"
wait_for 10 grep -q 'the start of its scene' err1.txt || fail "no notice of the place gone"
wait_for 10 shows other || fail "the scene did not start again"

xdotool key --window "$wid" Return
wait_for 20 exited || fail "the story did not end"
wait "$play_pid"; status=$?; play_pid=
[ $status -eq 0 ] || fail "exit status $status"
exit 0
