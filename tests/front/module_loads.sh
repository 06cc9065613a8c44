#!/usr/bin/env bash
# The window and sound module loads into every graphical program: each one,
# asked for a WAV, renders it (the module binds to the program's own pc::
# functions when it is loaded, so a program lacking one would fail here).
# A program copied away from the module says so, still runs headless
# without it, and refuses only what needs it.
# Usage: module_loads.sh WORKDIR PROGRAM...
set -u
work=$1
shift
rm -rf "$work" && mkdir -p "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Run in a folder holding one (empty) story, which storyplay plays when given
# no argument; the tools get arguments that pass their own check (which comes
# before the WAV is set up), naming files that need not be there.
mkdir "$work/story" && : >"$work/story/S.str"
args_of() {
  case $1 in
    fullconv) echo X 1 1 ;;
    stripconv) echo X ;;
    stripview) echo X X 0 ;;
  esac
}

for prog in "$@"; do
  name=${prog##*/}
  # shellcheck disable=SC2046
  "$prog" --headless --max-time 2 -C "$work/story" --wav "$work/$name.wav" $(args_of "$name") >"$work/$name.out" 2>&1
  if grep -q "module" "$work/$name.out"; then fail "$name: $(cat "$work/$name.out")"; fi
  [ -s "$work/$name.wav" ] || fail "$name: no WAV written"
done

# One program alone in a folder.
prog=$1
name=${prog##*/}
mkdir "$work/alone" && cp "$prog" "$work/alone/"
alone=$work/alone/$name
"$alone" --headless --max-time 2 >"$work/alone.out" 2>&1
grep -q "module" "$work/alone.out" && fail "headless $name asked for the module"
"$alone" --headless --max-time 2 --wav "$work/alone.wav" >"$work/alone-wav.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "--wav without the module: status $status"
grep -q "^$name: --wav needs the window and sound module: .*libqsk_live.so" "$work/alone-wav.out" ||
  fail "--wav without the module: $(cat "$work/alone-wav.out")"
[ -e "$work/alone.wav" ] && fail "--wav without the module wrote a file"
exit $failed
