#!/usr/bin/env bash
# Runs the game in a fresh OUT_DIR (its script writes the screenshots there by their bare names), checks lines
# its output must contain, and compares every screenshot with the reference of the same name (strictly
# in the text regions listed in NAME.regions next to the reference, see ImageCompare.h).
#   run-shots-test.sh IMGDIFF THRESHOLD MAXBAD GOLDEN_DIR OUT_DIR [--expect TEXT | --line LINE]... --shots NAME...
#                     -- COMMAND...
# (--expect: some line holds TEXT; --line: exactly one line is LINE.)
# With INKSTRIDE_UPDATE_GOLDEN=1 the screenshots replace the references instead (look at them!).
set -uo pipefail
imgdiff=$1 threshold=$2 maxbad=$3 golden=$4 out=$5
shift 5
expected=()
lines=()
while [ "$1" = "--expect" ] || [ "$1" = "--line" ]; do
  if [ "$1" = "--expect" ]; then expected+=("$2"); else lines+=("$2"); fi
  shift 2
done
[ "$1" = "--shots" ] && shift
shots=()
while [ "$1" != "--" ]; do
  shots+=("$1")
  shift
done
shift
# A fresh folder every time: the saved progress of an earlier run would change this one.
rm -rf "$out"
mkdir -p "$out"
output=$(cd "$out" && "$@" 2>&1)
status=$?
echo "$output" | grep -v '^"' 
[ "$status" -eq 0 ] || { echo "the game ended with status $status" >&2; exit 1; }
for text in "${expected[@]}"; do
  grep -qF -- "$text" <<<"$output" || { echo "missing from the output: $text" >&2; exit 1; }
done
# Whole lines, each exactly once: what the player was shown (time, stars, result) to the digit.
for line in "${lines[@]}"; do
  count=$(grep -cxF -- "$line" <<<"$output")
  [ "$count" -eq 1 ] || { echo "the output has $count lines \"$line\", not one" >&2; exit 1; }
done
failed=0
for shot in "${shots[@]}"; do
  [ -f "$out/$shot" ] || { echo "no screenshot $shot was written" >&2; failed=1; continue; }
  if [ "${INKSTRIDE_UPDATE_GOLDEN:-0}" = "1" ]; then
    cp "$out/$shot" "$golden/$shot"
    echo "reference updated: $golden/$shot"
  else
    # The texts of the shot (its regions file, when it has one) must match exactly.
    regions="$golden/${shot%.png}.regions"
    strict=()
    [ -f "$regions" ] && strict=(--strict "$regions")
    "$imgdiff" "$golden/$shot" "$out/$shot" "$threshold" "$maxbad" "${strict[@]}" || failed=1
  fi
done
exit $failed
