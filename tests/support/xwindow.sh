# What the window runs share, sourced by them: the tools they need, an X
# server of their own (xvfb.sh) and the cleanup at exit, waiting, and looking
# at the window. The sourcing script runs the program with its output in
# out*.txt and err*.txt and its process id in `play_pid`, and sets `golden`
# (the reviewed pictures) and, once the window is found, `wid`.
. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
with_xvfb_cleanup

# The reader's settings of a window run are its own, never those of the user
# running the tests: a run that turns full screen on (Alt+Enter) must not
# leave it on for the user, or for the next test. A script that looks at the
# settings sets XDG_CONFIG_HOME itself after sourcing this. The pages read,
# kept under XDG_DATA_HOME, are the run's own too.
qsk_config=$(mktemp -d "${TMPDIR:-/tmp}/qsk-config.XXXXXX") || exit 1
export XDG_CONFIG_HOME=$qsk_config XDG_DATA_HOME=$qsk_config/data
trap '_xvfb_cleanup; rm -rf "$qsk_config"' EXIT

# fail MESSAGE: says why, shows the programs' output, and ends the test.
fail() { echo "FAIL: $*"; for f in out*.txt err*.txt; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

# The program has ended.
exited() { ! kill -0 "$play_pid" 2>/dev/null; }

# needs_tools TOOL...: exit 77 (skipped) when one of them is missing.
needs_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (./kit deps installs it)"
      exit 77
    fi
  done
}

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
  local n=$(( $1 * 10 )); shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

shoot() { import -window "$wid" shot.png 2>/dev/null; }

# shows GOLDEN W H: the window's top-left WxH pixels are those of the golden picture.
shows() {
  shoot || return 1
  convert shot.png -crop "$2x$3+0+0" +repage got.png &&
    convert "$golden/$1" -crop "$2x$3+0+0" +repage want.png || return 1
  [ "$(compare -metric AE got.png want.png null: 2>&1)" = 0 ]
}
