#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb), which ends with the command. Xvfb picks a
# free display number itself (-displayfd), so runs in parallel never meet; listing a test program's
# tests needs no display and runs directly.
#   under-xvfb.sh COMMAND [ARGS...]
set -u
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done
command -v Xvfb >/dev/null 2>&1 || { echo "under-xvfb: Xvfb is not installed (scripts/setup installs it)" >&2; exit 1; }
number="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$number"' EXIT
for _ in $(seq 200); do
  [ -s "$number" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
display="$(head -n 1 "$number")"
[ -n "$display" ] || { echo "under-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@"
status=$?
exit "$status"
