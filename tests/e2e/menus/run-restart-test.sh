#!/usr/bin/env bash
# Two runs of the game on one data folder: the first must end by itself with status 0 (its last
# screenshot is never taken) and say so in its log; the second's screenshot is compared with the
# reference of the same name.
#   run-restart-test.sh IMGDIFF THRESHOLD MAXBAD GOLDEN_DIR OUT_DIR SHOT EXPECT FIRST_SCRIPT SECOND_SCRIPT -- COMMAND...
set -uo pipefail
imgdiff=$1 threshold=$2 maxbad=$3 golden=$4 out=$5 shot=$6 expect=$7 first=$8 second=$9
shift 9
[ "$1" = "--" ] && shift
rm -rf "$out"
mkdir -p "$out"
output=$(cd "$out" && "$@" --data "$out/data" --frames 2000 --script "$first" 2>&1)
status=$?
[ "$status" -eq 0 ] || { echo "$output"; echo "the first run ended with status $status" >&2; exit 1; }
grep -qF -- "$expect" <<<"$output" || { echo "$output"; echo "missing from the first run: $expect" >&2; exit 1; }
[ ! -f "$out/still_running.png" ] || { echo "the first run went on after quit" >&2; exit 1; }
[ -f "$out/data/UserDefault.store" ] || { echo "no store was written" >&2; exit 1; }
output=$(cd "$out" && "$@" --data "$out/data" --frames 330 --script "$second" 2>&1)
status=$?
[ "$status" -eq 0 ] || { echo "$output"; echo "the second run ended with status $status" >&2; exit 1; }
[ -f "$out/$shot" ] || { echo "no screenshot $shot was written" >&2; exit 1; }
if [ "${INKSTRIDE_UPDATE_GOLDEN:-0}" = "1" ]; then
  cp "$out/$shot" "$golden/$shot"
  echo "reference updated: $golden/$shot"
  exit 0
fi
exec "$imgdiff" "$golden/$shot" "$out/$shot" "$threshold" "$maxbad"
