#!/usr/bin/env bash
# A save ended by a signal half-way (here: stopped by a debugger just before
# the slot's temporary file is committed, then sent SIGTERM) leaves no
# temporary file in the story's folder, and no slot.
#   save_signal.sh STORYCOMP STORYPLAY WORK
set -euo pipefail
storycomp=$1 storyplay=$2 work=$3
command -v gdb >/dev/null || { echo "no gdb"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
printf 'PS 1\nthe first page\nEND\n' >"$work/S.txt"
(cd "$work" && "$storycomp" S >/dev/null 2>&1)

# At the commit the temporary file is there ("seen"); the signal then goes
# through the program's own handlers, which end it.
cat >"$work/gdb.cmd" <<GDB
set pagination off
set confirm off
handle SIGTERM nostop noprint pass
break dos_commit
run
shell test -e '$work/QSLOT1.\$\$\$' && touch '$work/seen'
signal SIGTERM
GDB
log=$work/gdb.log
gdb -q -batch -x "$work/gdb.cmd" --args "$storyplay" --headless -C "$work" --keys "F5 ENTER" S \
  >"$log" 2>&1 || true
if grep -q "ptrace: Operation not permitted" "$log"; then
  echo "gdb may not trace here"
  exit 77
fi
[ -e "$work/seen" ] || { echo "the save never reached its commit:"; cat "$log"; exit 1; }
grep -q "exited with code\|terminated with signal SIGTERM\|exited normally" "$log" ||
  { echo "the program did not end:"; cat "$log"; exit 1; }
if [ -e "$work/QSLOT1.\$\$\$" ]; then
  echo 'QSLOT1.$$$ was left in the folder'
  exit 1
fi
if [ -e "$work/QSLOT1.SAV" ]; then
  echo "a slot was written although the save was ended"
  exit 1
fi
echo ok
