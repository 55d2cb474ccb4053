#!/usr/bin/env bash
# Runs the game headless and compares its screenshot with a reference.
#   run-screenshot-test.sh IMGDIFF GOLDEN OUTPUT THRESHOLD MAXBAD -- COMMAND...
# With INKSTRIDE_UPDATE_GOLDEN=1 the screenshot replaces the reference instead (look at it!).
set -euo pipefail
imgdiff=$1 golden=$2 output=$3 threshold=$4 maxbad=$5
shift 5
[ "$1" = "--" ] && shift
mkdir -p "$(dirname "$output")"
rm -f "$output"
"$@" --screenshot "$output"
[ -f "$output" ] || { echo "no screenshot was written to $output" >&2; exit 1; }
if [ "${INKSTRIDE_UPDATE_GOLDEN:-0}" = "1" ]; then
  cp "$output" "$golden"
  echo "reference updated: $golden"
  exit 0
fi
# The texts of the shot (its regions file, when it has one) must match exactly.
regions="${golden%.png}.regions"
strict=()
[ -f "$regions" ] && strict=(--strict "$regions")
exec "$imgdiff" "$golden" "$output" "$threshold" "$maxbad" "${strict[@]}"
