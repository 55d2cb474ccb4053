#!/usr/bin/env bash
# A run that waits for the record server outlives the game: a signed-in player finishes a level while
# the server is down, the run is queued, and the game is killed (SIGKILL) before it could send it. The
# next start, with the server back on the same database, uploads it once, and the queue is empty.
# Both real binaries; the logs stay in OUT_DIR.
#   run-queue-test.sh SERVER GAME ASSETS SCRIPTS OUT_DIR
set -uo pipefail
server=$1 game=$2 assets=$3 scripts=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
server_pid=
game_pid=
trap '[ -z "$game_pid" ] || kill -KILL $game_pid 2>/dev/null; [ -z "$server_pid" ] || kill $server_pid 2>/dev/null; wait 2>/dev/null' EXIT

start_server() {  # NAME: the server on any free port, its address in $url
  "$server" --listen 127.0.0.1:0 --identity local --assets "$assets" --threads 16 --db "$out/records.sqlite" \
    --access-log >"$out/$1.out" 2>"$out/$1.log" &
  server_pid=$!
  url=
  for _ in $(seq 1 300); do
    url=$(grep -o 'listening on http://127\.0\.0\.1:[0-9]*' "$out/$1.out" 2>/dev/null | sed 's/listening on //')
    [ -n "$url" ] && return 0
    sleep 0.1
  done
  echo "the record server did not start"
  cat "$out/$1.log"
  exit 1
}
stop_server() {
  kill $server_pid
  wait $server_pid
  server_pid=
}
failed=0
game_args() {
  echo --headless --assets "$assets" --data "$out/data" --server "$1" --fixed-dt 0.0166667 --seed 1
}

# Signed in with Google through the account panel.
start_server server1
(cd "$out" && "$game" $(game_args "$url") --level 0 0 --sign-in-as "Ann Lee" --script "$scripts/sign_in.txt" \
  >"$out/sign_in.log" 2>&1) || { echo "sign_in: the game ended with status $?"; exit 1; }
grep -qF "dec service, user_id, token, user_pic_url" "$out/sign_in.log" || { echo "sign_in: no sign-in"; exit 1; }
down=$url
stop_server

# The server is down: the driver finishes the level, the run is queued, the upload fails and waits its
# back-off; the game is killed while it waits.
(cd "$out" && exec "$game" $(game_args "$down") --level 0 0 --drive --frames 100000 >"$out/offline.log" 2>&1) &
game_pid=$!
queued=0
for _ in $(seq 1 1200); do
  if grep -qF "Upload not acknowledged (1 in a row)" "$out/offline.log" 2>/dev/null; then queued=1; break; fi
  kill -0 $game_pid 2>/dev/null || break
  sleep 0.1
done
kill -KILL $game_pid 2>/dev/null
wait $game_pid 2>/dev/null
game_pid=
[ $queued -eq 1 ] || { echo "offline: the run was not queued and tried"; tail -20 "$out/offline.log"; exit 1; }
grep -qF "The run of level 0_0_0 is queued for upload" "$out/offline.log" || { echo "offline: no queued run"; failed=1; }
grep -qF "upload_queue_0_0_0" "$out/data/UserDefault.store" || { echo "offline: the run is not on disk"; failed=1; }
key=$(grep -ao '"key":"[A-Za-z0-9_-]*"' "$out/data/UserDefault.store" | head -1 | sed 's/"key":"//; s/"$//')
[ -n "$key" ] || { echo "offline: no idempotency key stored"; failed=1; }

# The server is back: the next start sends the waiting run.
start_server server2
(cd "$out" && "$game" $(game_args "$url") --frames 600 >"$out/next_start.log" 2>&1) ||
  { echo "next_start: the game ended with status $?"; failed=1; }
stop_server
grep -A2 -F "response update" "$out/next_start.log" | grep -qF "response code: 200" ||
  { echo "next_start: the waiting run was not accepted"; failed=1; }
uploads=$(cat "$out/server1.log" "$out/server2.log" | grep -cF "POST /record/update")
[ "$uploads" -eq 1 ] || { echo "the server saw $uploads uploads, expected 1"; failed=1; }
grep -qF "upload_queue" "$out/data/UserDefault.store" && { echo "next_start: the queue is not empty"; failed=1; }

# No value of the request (tokens, the ghost, the run's key) in the logs.
for name in offline next_start; do
  for part in "token=" "g_token=" "ghost=" "idempotency_key=" "\"ghost\"" ${key:+"$key"}; do
    ! grep -qF -- "$part" "$out/$name.log" || { echo "$name: \"$part\" in the log"; failed=1; }
  done
done
exit $failed
