#!/usr/bin/env bash
# The game against the reference record server, both real binaries: Ann signs in and her driven run of
# level 1-1 is uploaded; Bob, her friend on the server, signs in on another device (data folder), opens
# the records panel of the same level, sees her run with her picture, picks it and races her ghost.
# Checks the logs for each step; leaves the screenshots in OUT_DIR.
#   run-friends-test.sh SERVER GAME ASSETS SCRIPTS OUT_DIR
set -uo pipefail
server=$1 game=$2 assets=$3 scripts=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
"$server" friends add Ann Bob --db "$out/records.sqlite" >"$out/friends.out" 2>&1 ||
  { echo "befriending failed"; cat "$out/friends.out"; exit 1; }
. "$(dirname "$0")/../record-server.sh"
start_record_server "$server" "$assets" "$out" || exit 1

failed=0
play() {  # NAME DEVICE ARGS...: one run of the game on DEVICE's data folder, its log in OUT_DIR/NAME.log
  local name=$1 device=$2
  shift 2
  (cd "$out" && "$game" --headless --assets "$assets" --data "$out/$device" --server "$url" --fixed-dt 0.0166667 \
    --seed 1 "$@" >"$out/$name.log" 2>&1) || { echo "$name: the game ended with status $?"; failed=1; }
}
expect() {  # NAME TEXT: the log of NAME holds TEXT
  grep -qF -- "$2" "$out/$1.log" || { echo "$1: no \"$2\" in the log"; failed=1; }
}

play ann_sign_in ann --level 0 0 --sign-in-as Ann --script "$scripts/sign_in.txt"
expect ann_sign_in "url $url/login.jsp"
play ann_upload ann --level 0 0 --drive --frames 722 --script "$scripts/result.txt"
grep -A2 -F "response update" "$out/ann_upload.log" | grep -qF "response code: 200" ||
  { echo "ann_upload: the upload was not accepted"; failed=1; }
play bob_sign_in bob --level 0 0 --sign-in-as Bob --script "$scripts/sign_in.txt"
expect bob_sign_in "url $url/login.jsp"
play bob_race bob --level 0 0 --script "$scripts/race.txt"
expect bob_race "send request /record/friends/get"
expect bob_race "picture response code: 200"
expect bob_race "send request /record/get"
expect bob_race "ghost of "
grep -qF "cannot be raced" "$out/bob_race.log" && { echo "bob_race: the ghost was refused"; failed=1; }
for shot in friends_upload.png friends_records.png friends_chosen.png friends_race.png; do
  [ -s "$out/$shot" ] || { echo "no screenshot $shot"; failed=1; }
done
exit $failed
