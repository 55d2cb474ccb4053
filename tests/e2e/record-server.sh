# Sourced by the end-to-end scripts that play against the reference record server.
# start_record_server SERVER ASSETS OUT_DIR: starts it on a free loopback port with the stand-in sign-in
# and its records in OUT_DIR/records.sqlite, stops it when the script ends, and sets `url` to its
# address; returns 1 (its log printed) when it does not come up.
start_record_server() {
  local server=$1 assets=$2 out=$3
  "$server" --listen 127.0.0.1:0 --identity local --assets "$assets" --threads 16 --db "$out/records.sqlite" \
    >"$out/server.out" 2>"$out/server.log" &
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null; wait $server_pid 2>/dev/null' EXIT
  url=
  for _ in $(seq 1 300); do
    url=$(grep -o 'listening on http://127\.0\.0\.1:[0-9]*' "$out/server.out" 2>/dev/null | sed 's/listening on //')
    [ -n "$url" ] && return 0
    sleep 0.1
  done
  echo "the record server did not start"
  cat "$out/server.log"
  return 1
}
