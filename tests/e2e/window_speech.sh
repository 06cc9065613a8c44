#!/usr/bin/env bash
# Reading aloud in a real window (Xvfb, no sound device), through a
# speech-dispatcher of the test's own: its output module writes what it is
# given to say into a file instead of speaking it.
#  1. --speak: the logo's caption and then the first page are said, as the
#     demo's script has them;
#  2. F4 turns reading aloud off: the next page is not said, and the settings
#     file keeps it off;
#  3. F4 on again and F1: the page shown is said again;
#  4. --copy-text: the page shown is on the clipboard too;
#  5. Shift+F1: the text view shows the page white on black over the message
#     rows (only those two colours there), kept in the settings file.
# Usage: window_speech.sh STORYPLAY DEMO_FILES WORKDIR
# Exit status 77 (skipped) when Xvfb, xdotool or speech-dispatcher are missing.
set -u
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
storyplay=$(abs "$1") files=$(abs "$2") work=$(abs "$3")

. "$(dirname "$0")/../support/xwindow.sh"
needs_tools Xvfb xdotool xclip import convert speech-dispatcher

rm -rf "$work" && mkdir -p "$work/play" "$work/speechd/modules" "$work/home" && cd "$work" || exit 1
cp "$files"/*.GDF "$files"/*.PAL "$files"/*.MID "$files"/*.str play/ || exit 1

# The test's own speech service: a socket of its own, no audio device (libao's
# null driver), and a module that appends each text to said.txt.
said=$work/said.txt
cat >speechd/speechd.conf <<CONF
AddModule "textfile" "sd_generic" "textfile.conf"
DefaultModule textfile
LanguageDefaultModule "ko" "textfile"
AudioOutputMethod "libao"
CONF
cat >speechd/modules/textfile.conf <<CONF
GenericExecuteSynth "printf '%s\\\\n' \'\$DATA\' >> $said"
AddVoice "ko" "female1" "ko"
GenericLanguage "ko" "ko" "utf-8"
CONF
echo "default_driver=null" >home/.libao
export HOME=$work/home
export SPEECHD_ADDRESS=unix_socket:$work/speechd.sock
speech-dispatcher -s -C "$work/speechd" -c unix_socket -S "$work/speechd.sock" -t 60 \
  >speechd.log 2>&1 &
speechd_pid=$!
on_cleanup() { kill "$speechd_pid" 2>/dev/null; }
wait_for 10 test -S "$work/speechd.sock" || fail "the test's speech-dispatcher did not start"

start_xvfb || fail "no X server"
export SDL_AUDIODRIVER=dummy
settings=$XDG_CONFIG_HOME/quonfield-story-kit/settings

"$storyplay" --scale 1 --no-sound --speak --copy-text -C play DEMO >out.txt 2>err.txt &
play_pid=$!
wait_for 20 sh -c 'xdotool search --name "^storyplay" >wid.txt' || fail "no storyplay window"
wid=$(head -1 wid.txt)
xdotool windowfocus "$wid"

says() { grep -qF -- "$1" "$said" 2>/dev/null; }
first='옛날 어느 산골 마을에 커다란 감나무가 있었습니다.'
last_of_first='(엔터 키로 장을 넘기고, ESC 키로 메뉴를 엽니다.)'
second='안녕하세요! 저는 이 마을에 사는 수아예요.'

# 1. The caption, then the first page, all of its lines.
wait_for 20 says 'Quonfield Story Kit' || fail "the logo's caption was not said"
wait_for 30 says "$first" || fail "the first page was not said"
says "$last_of_first" || fail "the first page's last line was not said"

# 2. Off, then the next page comes and goes unsaid. (The page is said as it
# is complete, just before its prompt begins: the reader's keys act from then.)
sleep 1
xdotool key F4
wait_for 5 grep -q '^speak = 0' "$settings" || fail "F4 did not keep reading aloud off"
lines=$(wc -l <"$said")
xdotool key Return
sleep 12 # the second page is typed out in about 8 s
says "$second" && fail "a page was said with reading aloud off"

# 3. On again, and F1 reads the page shown again.
xdotool key F4
wait_for 5 grep -q '^speak = 1' "$settings" || fail "F4 did not turn reading aloud on"
xdotool key F1
wait_for 10 says "$second" || fail "F1 did not read the page again"
[ "$(wc -l <"$said")" -gt "$lines" ] || fail "nothing more was said"

# 4. The page shown, on the clipboard.
clip=$(xclip -o -selection clipboard 2>/dev/null | head -1)
[ "$clip" = "$second" ] || fail "the clipboard holds '$clip', not the page shown"

# 5. The text view, plain: the message rows (the picture's bottom 91 of 480,
# the window at scale 1) are white text on black and nothing else.
xdotool key shift+F1
wait_for 5 grep -q '^text-view = 1' "$settings" || fail "Shift+F1 did not keep the text view"
sleep 0.5
plain() {
  shoot || return 1
  colours=$(convert shot.png -crop 560x91+0+389 +repage -unique-colors txt:- | grep -c ' #[0-9A-F]')
  white=$(convert shot.png -crop 560x91+0+389 +repage -fill black +opaque white -format '%[fx:mean]' info:)
  [ "$colours" = 2 ] && awk "BEGIN { exit !($white > 0.02) }"
}
wait_for 5 plain || fail "the text view is not white on black ($colours colours, $white white)"

kill "$play_pid" 2>/dev/null
echo "PASS"
