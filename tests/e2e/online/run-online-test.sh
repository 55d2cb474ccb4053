#!/usr/bin/env bash
# The game against the reference record server, both real binaries: a player signs in with Google and
# Twitter through the in-level account panel (the stand-in sign-in pages approve at once), then the
# level driver finishes a level and the run is uploaded. Checks the game's log of both runs for what
# must happen and for query values that must never be there; leaves the screenshots in OUT_DIR.
#   run-online-test.sh SERVER GAME ASSETS SCRIPTS OUT_DIR
set -uo pipefail
server=$1 game=$2 assets=$3 scripts=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/../record-server.sh"
start_record_server "$server" "$assets" "$out" || exit 1

failed=0
play() {  # NAME ARGS...: one run of the game in OUT_DIR, its log in OUT_DIR/NAME.log
  local name=$1
  shift
  (cd "$out" && "$game" --headless --assets "$assets" --data "$out/data" --server "$url" --fixed-dt 0.0166667 \
    --seed 1 "$@" >"$out/$name.log" 2>&1) || { echo "$name: the game ended with status $?"; failed=1; }
}
expect() {  # NAME COUNT TEXT: the log of NAME holds TEXT on at least COUNT lines
  local count
  count=$(grep -cF -- "$3" "$out/$1.log")
  [ "$count" -ge "$2" ] || { echo "$1: \"$3\" on $count lines, expected at least $2"; failed=1; }
}

play sign_in --level 0 0 --sign-in-as "Ann Lee" --script "$scripts/sign_in.txt"
expect sign_in 2 "dec service, user_id, token, user_pic_url"
expect sign_in 2 "url $url/login.jsp"
expect sign_in 1 "status picture response code: 200"
play result --level 0 0 --drive --frames 722 --script "$scripts/result.txt"
expect result 1 "send request /record/update"
grep -A2 -F "response update" "$out/result.log" | grep -qF "response code: 200" ||
  { echo "result: the upload was not accepted"; failed=1; }

# Queries and form values never reach the log: no "name=value" of the sign-in or of a request.
for name in sign_in result; do
  for part in "token=" "token_secret=" "state=" "user_id=" "verify" "code=" "g_token=" "ghost="; do
    lines=$(grep -nF -- "$part" "$out/$name.log" | cut -d: -f1 | tr '\n' ' ')
    [ -z "$lines" ] || { echo "$name: \"$part\" in the log, lines $lines"; failed=1; }
  done
done
for shot in online_sign_in.png online_account_panel.png online_result.png; do
  [ -s "$out/$shot" ] || { echo "no screenshot $shot"; failed=1; }
done
exit $failed
