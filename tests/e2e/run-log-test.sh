#!/usr/bin/env bash
# Runs the game and checks its log (standard output and error): lines it must contain and secrets it
# must never contain. A secret found is reported by its name and the line number, never by its value.
#   run-log-test.sh [--expect TEXT]... [--secret NAME VALUE]... -- COMMAND...
set -uo pipefail
expected=() names=() values=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    --expect) expected+=("$2"); shift 2 ;;
    --secret) names+=("$2"); values+=("$3"); shift 3 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
shift
log=$("$@" 2>&1)
status=$?
failed=0
[ "$status" -eq 0 ] || { echo "exit status $status"; failed=1; }
for text in "${expected[@]}"; do
  grep -qF -- "$text" <<<"$log" || { echo "missing from the log: $text"; failed=1; }
done
for i in "${!names[@]}"; do
  [ -n "${values[$i]}" ] || { echo "the ${names[$i]} is empty: nothing to look for"; failed=1; continue; }
  lines=$(grep -nF -- "${values[$i]}" <<<"$log" | cut -d: -f1 | tr '\n' ' ')
  [ -z "$lines" ] || { echo "the ${names[$i]} appears in the log, lines $lines"; failed=1; }
done
echo "$(wc -l <<<"$log") lines of log checked"
exit $failed
