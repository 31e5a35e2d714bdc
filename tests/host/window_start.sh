# SPDX-License-Identifier: Zlib
# Sourced by the window tests (tests/host/window_xvfb.sh, tests/app/window_test.sh):
# a virtual X server, a program started on it and waited for until its window
# is up, and the program's end. The caller defines fail (says why, exits 1)
# and work (a scratch directory), and calls window_cleanup when it exits.
# Works under set -e.

xvfb_pid=
window_pid=
wid=

window_cleanup() {
  if [ -n "$window_pid" ]; then kill "$window_pid" 2> /dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; fi
}

# A failed attempt before a retry: says so and prints what it wrote, since
# the next attempt writes over those files.
window_report_retry() {  # what failed, attempt, files...
  local what=$1 attempt=$2 f
  shift 2
  echo "attempt $attempt of 3: $what$([ "$attempt" -lt 3 ] && echo ', trying again')" >&2
  for f in "$@"; do
    if [ -f "$f" ]; then
      echo "${f##*/} of attempt $attempt:"
      sed 's/^/  /' "$f"
    fi
  done >&2
}

# One virtual X server on a free display; true once it answers.
xvfb_try() {  # screen
  local _
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -n 1 "$work/display")"
  for _ in $(seq 100); do
    if xdotool getmouselocation > /dev/null 2>&1; then
      sleep 0.2
      xdotool getmouselocation > /dev/null 2>&1 && return 0
    fi
    kill -0 "$xvfb_pid" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}

# A virtual X server with a screen of the given size (WxHxDEPTH); sets
# DISPLAY and xvfb_pid. On a loaded machine a new server now and then goes
# away again at once: it is started again, up to three times.
xvfb_start() {  # screen
  local attempt
  for attempt in 1 2 3; do
    xvfb_try "$1" && return 0
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=
    window_report_retry "Xvfb did not answer" "$attempt" "$work/xvfb.log"
  done
  fail "cannot start Xvfb: $(cat "$work/xvfb.log")"
}

# Starts the program (its standard output and error into the files out and
# err) and waits until a visible window titled as the regular expression
# title is mapped, then focuses it; sets window_pid, the program's own PID
# (signals go to the program itself), and wid. The program takes SIGINT as
# from a terminal, which a background job of a script would ignore. A loaded
# machine's X server now and then refuses a new client: a program that could
# not open its window is started again, up to three times.
window_start() {  # title, out, err, program, arguments...
  local title=$1 out=$2 err=$3 attempt _
  shift 3
  for attempt in 1 2 3; do
    (
      trap - INT
      exec "$@"
    ) > "$out" 2> "$err" &
    window_pid=$!
    wid=
    for _ in $(seq 200); do
      wid=$(xdotool search --onlyvisible --name "$title" 2> /dev/null | head -n 1) || true
      [ -n "$wid" ] && break
      kill -0 "$window_pid" 2> /dev/null || break
      sleep 0.1
    done
    [ -n "$wid" ] && break
    grep -q 'cannot open a window' "$err" || break
    wait "$window_pid" || true
    window_pid=
    window_report_retry "${1##*/} could not open a window" "$attempt" "$out" "$err"
  done
  [ -n "$wid" ] || fail "no window titled '$title': $(cat "$err")"
  xdotool windowfocus --sync "$wid" || fail "cannot focus the window"
  sleep 0.5
}

# With MORVIT_COUNT_PRESENTS=1 the program names at exit its way of
# presenting: the one MORVIT_RENDERER asks for (software: the window
# surface; accelerated: SDL's renderer), and otherwise, under Xvfb, whose
# OpenGL is a software rasteriser, the window surface. Fails when it is not.
window_check_way() {  # program name, its standard error, MORVIT_RENDERER
  local way='the window surface'
  [ "$3" = accelerated ] && way="SDL's .* renderer"
  grep -qx "$1: [0-9]* pictures presented through $way" "$2" ||
    fail "MORVIT_RENDERER=$3: not presented through $way: $(cat "$2")"
}

# Waits for the program to end, at most a minute; sets window_status. One
# that does not end is killed, and the test fails.
window_finish() {  # what the program was asked to do
  local _
  for _ in $(seq 600); do
    kill -0 "$window_pid" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$window_pid" 2> /dev/null; then
    kill -KILL "$window_pid"
    fail "the program did not end ($1)"
  fi
  window_status=0
  wait "$window_pid" || window_status=$?
  window_pid=
}
