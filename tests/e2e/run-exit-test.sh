#!/usr/bin/env bash
# Runs the game and checks how it ends: the exit status and lines its output must contain.
#   run-exit-test.sh STATUS [--expect TEXT]... -- COMMAND...
set -uo pipefail
status=$1
shift
expected=()
while [ "$1" = "--expect" ]; do
  expected+=("$2")
  shift 2
done
[ "$1" = "--" ] && shift
output=$("$@" 2>&1)
actual=$?
echo "$output"
[ "$actual" -eq "$status" ] || { echo "exit status $actual, expected $status" >&2; exit 1; }
for text in "${expected[@]}"; do
  grep -qF -- "$text" <<<"$output" || { echo "missing from the output: $text" >&2; exit 1; }
done
