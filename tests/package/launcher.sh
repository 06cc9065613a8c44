#!/usr/bin/env bash
# The desktop's demo launcher (packaging/play-demo) against a data folder that
# someone else prepared: a copy folder that is a link, links inside the copy,
# a file the user changed. The launcher runs from an installed layout of its
# own with a storyplay that only notes its arguments, so what is checked is
# the copy it leaves.
# Usage: launcher.sh PLAY-DEMO WORKDIR
set -u
launcher=$1 work=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
root=$work/root
mkdir -p "$root/usr/libexec/quonfield-story-kit" "$root/usr/share/quonfield-story-kit/demo" \
  "$root/usr/bin"
cp "$launcher" "$root/usr/libexec/quonfield-story-kit/play-demo"
demo=$root/usr/share/quonfield-story-kit/demo
printf 'story v1\n' >"$demo/DEMO.str"
printf 'script v1\n' >"$demo/DEMO.txt"
printf 'song\n' >"$demo/LOGO.MID"
cat >"$root/usr/bin/storyplay" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$work/played"
EOF
chmod +x "$root/usr/bin/storyplay"

data=$work/xdg
copy=$data/quonfield-story-kit/demo
# run: the launcher with the data folder; its stderr in err.txt.
run() {
  rm -f played
  XDG_DATA_HOME=$data "$root/usr/libexec/quonfield-story-kit/play-demo" --headless 2>err.txt
}
same() { cmp -s "$1" "$2"; }

# 1. A copy folder that is a link (into the user's documents) is refused:
#    nothing there is touched and nothing is played.
mkdir -p "$work/Documents" "$data/quonfield-story-kit"
printf 'my notes\n' >"$work/Documents/DEMO.txt"
ln -s "$work/Documents" "$copy"
run && fail "a linked copy folder was used"
grep -q 'symbolic link' err.txt || fail "no word of the link: $(cat err.txt)"
[ "$(cat "$work/Documents/DEMO.txt")" = "my notes" ] || fail "the user's file was replaced"
[ "$(ls "$work/Documents")" = "DEMO.txt" ] || fail "files were copied into the link's folder"
[ -e played ] && fail "the story was played"
rm "$copy"

# The kit's folder as a link is refused the same way.
mv "$data/quonfield-story-kit" "$work/elsewhere"
ln -s "$work/elsewhere" "$data/quonfield-story-kit"
run && fail "a linked kit folder was used"
[ -e "$work/elsewhere/demo" ] && fail "the copy was made through the linked kit folder"
rm "$data/quonfield-story-kit" && mv "$work/elsewhere" "$data/quonfield-story-kit"

# 2. Links inside the copy, one to a file of the user's, one to nowhere, are
#    replaced by the demo's files; their targets are left alone.
rm -rf "$copy" && mkdir "$copy"
printf 'export PATH=mine\n' >"$work/bashrc"
ln -s "$work/bashrc" "$copy/LOGO.MID"
ln -s "$work/nowhere" "$copy/DEMO.str"
run || fail "the copy with links did not play: $(cat err.txt)"
[ "$(cat "$work/bashrc")" = "export PATH=mine" ] || fail "written through LOGO.MID's link"
[ -e "$work/nowhere" ] && fail "written through DEMO.str's dangling link"
for f in DEMO.str DEMO.txt LOGO.MID; do
  [ -f "$copy/$f" ] && [ ! -L "$copy/$f" ] && same "$copy/$f" "$demo/$f" || fail "$f not copied"
done
[ "$(tail -1 played)" = "$copy/DEMO.str" ] || fail "played: $(cat played 2>/dev/null)"
[ "$(head -1 played)" = "--headless" ] || fail "the arguments did not reach storyplay"

# 3. The user's change to the copy's DEMO.txt stays, and is told; a newer
#    installed demo still replaces what the kit copied before.
printf 'my own script\n' >"$copy/DEMO.txt"
printf 'story v2\n' >"$demo/DEMO.str"
printf 'script v2\n' >"$demo/DEMO.txt"
run || fail "the second run did not play: $(cat err.txt)"
[ "$(cat "$copy/DEMO.txt")" = "my own script" ] || fail "the user's DEMO.txt was overwritten"
grep -q 'keeping your changed DEMO.txt' err.txt || fail "the kept file was not told: $(cat err.txt)"
same "$copy/DEMO.str" "$demo/DEMO.str" || fail "the newer DEMO.str was not copied"
run || fail "the third run did not play"
[ "$(cat "$copy/DEMO.txt")" = "my own script" ] || fail "the user's DEMO.txt went on a later run"
ls -A "$copy" | grep -q '^\.play-demo' && fail "a temporary file was left: $(ls -A "$copy")"

[ $failed -eq 0 ] && echo "play-demo: links refused or replaced, the user's changes kept"
exit $failed
