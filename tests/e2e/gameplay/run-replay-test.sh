#!/usr/bin/env bash
# Plays a run with --record, replays the recording with --script alone (no seed, frame time or driver
# on the command line: the recording must carry all it needs), and compares the last frames and the
# stored progress of the two runs byte for byte.
#   run-replay-test.sh OUT_DIR EXPECT -- COMMON-ARGS... -- RECORD-ARGS...
# COMMON-ARGS (the game and its options) start both runs; RECORD-ARGS are added to the recorded one.
# EXPECT must appear in the output of both runs.
set -uo pipefail
out=$1 expect=$2
shift 2
[ "$1" = "--" ] && shift
common=()
while [ "$1" != "--" ]; do
  common+=("$1")
  shift
done
shift
rm -rf "$out"
mkdir -p "$out/record" "$out/replay"
play() {
  local dir=$1
  shift
  (cd "$out/$dir" && "${common[@]}" --data "$out/$dir/data" --screenshot "$out/$dir/last.png" "$@" >"$out/$dir/log.txt" 2>&1)
  local status=$?
  [ "$status" -eq 0 ] || { cat "$out/$dir/log.txt"; echo "the $dir run ended with status $status" >&2; exit 1; }
  grep -qF -- "$expect" "$out/$dir/log.txt" || { echo "missing from the $dir run's output: $expect" >&2; exit 1; }
}
play record --record "$out/run.txt" "$@"
[ -s "$out/run.txt" ] || { echo "no recording was written" >&2; exit 1; }
play replay --script "$out/run.txt"
cmp "$out/record/last.png" "$out/replay/last.png" || { echo "the replay's last frame differs" >&2; exit 1; }
cmp "$out/record/data/UserDefault.store" "$out/replay/data/UserDefault.store" ||
  { echo "the replay's stored progress differs" >&2; exit 1; }
echo "the replay of $(grep -c '^at ' "$out/run.txt") recorded commands matches"
