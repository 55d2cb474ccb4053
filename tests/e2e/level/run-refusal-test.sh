#!/usr/bin/env bash
# Every command of inkstride-level refuses, with a message on standard error and a non-zero status,
# what is no level file it may read: a folder, a device, a FIFO (nobody writes to it), a file over the
# size limit. A file that is no XML gets no preview; --help prints the usage and succeeds.
#   run-refusal-test.sh WORKDIR -- TOOL...
set -uo pipefail
work=$1
shift 2
rm -rf "$work" && mkdir -p "$work/folder.svg"
mkfifo "$work/fifo.svg"
truncate -s 8388609 "$work/huge.svg"
echo "this is not a level" >"$work/text.svg"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# expect STATUS TEXT -- ARGS: the tool's status and a line of its standard error.
expect() {
  local status=$1 text=$2
  shift 3
  local err actual
  err=$(timeout -k 5 60 "$@" 2>&1 >/dev/null)
  actual=$?
  [ "$actual" -eq "$status" ] || fail "$* exited with $actual, expected $status: $err"
  grep -qF -- "$text" <<<"$err" || fail "$* said \"$err\", expected \"$text\""
}

for file in folder fifo huge; do
  case $file in
    folder) why="it is a folder" ;;
    fifo) why="it is not a regular file" ;;
    huge) why="it has 8388609 bytes, at most 8388608 are allowed" ;;
  esac
  expect 2 "can't read $work/$file.svg: $why" -- "$@" check "$work/$file.svg"
  expect 2 "can't read $work/$file.svg: $why" -- "$@" dump "$work/$file.svg"
  expect 2 "can't read $work/$file.svg: $why" -- "$@" preview "$work/$file.svg" "$work/out.png"
  expect 2 "can't read $work/$file.svg: $why" -- "$@" solve "$work/$file.svg"
done
expect 2 "can't read /dev/zero: it is not a regular file" -- "$@" check /dev/zero
expect 1 "text.svg is not a level; no preview written" -- "$@" preview "$work/text.svg" "$work/out.png"
[ ! -e "$work/out.png" ] || fail "a preview was written"

usage=$("$@" --help)
status=$?
[ "$status" -eq 0 ] || fail "--help exited with $status"
for line in "^usage: inkstride-level COMMAND" "^commands: check FILE.svg" "^  --help"; do
  grep -q -- "$line" <<<"$usage" || fail "--help printed \"$usage\", without \"$line\""
done
exit $failed
