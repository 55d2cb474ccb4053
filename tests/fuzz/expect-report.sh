#!/usr/bin/env bash
# Runs a fuzz target over its corpus and passes only when the run ends with the given sanitizer report:
# a known fault pinned, so that the entry fails both when another fault appears and once the known one
# is gone (then the pin in fuzz.cmake must go too).
#   expect-report.sh TEXT -- COMMAND...
set -uo pipefail
expected=$1
shift
[ "$1" = "--" ] && shift
output=$(UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" "$@" 2>&1)
status=$?
echo "$output" | tail -20
if [ "$status" -eq 0 ]; then
  echo "expect-report: the run passed; the known fault ($expected) is gone: remove its pin in tests/fuzz/fuzz.cmake" >&2
  exit 1
fi
first=$(grep -m1 -E "runtime error|ERROR: AddressSanitizer|ERROR: LeakSanitizer" <<<"$output")
if ! grep -qF -- "$expected" <<<"$first"; then
  echo "expect-report: the run failed, but not with the known fault ($expected): $first" >&2
  exit 1
fi
echo "expect-report: the known fault, as pinned: $expected"
