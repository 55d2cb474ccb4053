#!/usr/bin/env bash
# Runs inkstride-level and compares its exit status and standard output with what is expected.
#   run-level-tool.sh STATUS EXPECTED_OUTPUT -- COMMAND...
# With INKSTRIDE_UPDATE_GOLDEN=1 the output replaces the expected file instead (look at it!).
set -uo pipefail
status=$1 expected=$2
shift 2
[ "$1" = "--" ] && shift
output=$("$@")
actual=$?
print() { [ -z "$output" ] || printf '%s\n' "$output"; }
if [ "${INKSTRIDE_UPDATE_GOLDEN:-0}" = "1" ]; then
  print > "$expected"
  echo "reference updated: $expected"
  exit 0
fi
if [ "$actual" != "$status" ]; then
  echo "exit status $actual, expected $status; output:" >&2
  print >&2
  exit 1
fi
diff -u "$expected" <(print) || { echo "output differs from $expected" >&2; exit 1; }
