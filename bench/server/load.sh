#!/usr/bin/env bash
# The record server's load benchmark: requests per second and p50/p99 latency of /record/friends/get
# and /record/update at 64 and 512 connections (wrk), on SQLite or PostgreSQL.
#   bench/server/load.sh [sqlite|postgresql] [BUILD_DIR]      (default: sqlite, build/release)
# Environment: PLAYERS (default 500, each with 20 friends), DURATION (seconds per run, default 10),
# THREADS (server request threads, default the server's), KEEP_ALIVE (requests per connection, default
# the server's), WRK_THREADS (default 8), ENDPOINTS (default "friends update"), CONNECTIONS
# (default "64 512").
# It starts its own server on a free loopback port with a scratch database and stops it at the end;
# with postgresql the database is a throw-away cluster (pg_virtualenv). Figures: docs/server.md.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
store="${1:-sqlite}"
build="$(cd "${2:-$root/build/release}" && pwd)"
players="${PLAYERS:-500}"
duration="${DURATION:-10}"
threads="${THREADS:-}"
keep_alive="${KEEP_ALIVE:-}"
wrk_threads="${WRK_THREADS:-8}"

if [ "$store" = postgresql ] && [ -z "${PGHOST:-}" ]; then
  exec "$root/tests/server/with-postgresql" "$0" postgresql "$build"
fi
command -v wrk >/dev/null || { echo "load.sh: wrk is missing (scripts/setup installs it)" >&2; exit 1; }

work="$(mktemp -d -t inkstride-load.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

constant="LoadBenchmarkConstant0123456789abcdefghi"
cat >"$work/server.conf" <<CONF
verification_constant = $constant
rate_per_address = 0
rate_per_token = 0
CONF
[ -n "$threads" ] && echo "threads = $threads" >>"$work/server.conf"
[ -n "$keep_alive" ] && echo "keep_alive_requests = $keep_alive" >>"$work/server.conf"
chmod 600 "$work/server.conf"
if [ "$store" = postgresql ]; then db="postgresql:///${PGDATABASE:-postgres}"; else db="$work/records.sqlite"; fi

"$build/inkstride-server" --listen 127.0.0.1:0 --identity local --db "$db" --config "$work/server.conf" \
  --assets "$root/assets" >"$work/started" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 200); do grep -q "listening on" "$work/started" && break; sleep 0.05; done
url="$(sed -n 's/^inkstride-server: listening on \([^ ]*\).*/\1/p' "$work/started")"
[ -n "$url" ] || { echo "load.sh: the server did not start"; cat "$work/server.log"; exit 1; }

python3 "$here/seed.py" "$url" "$constant" "$players" "$work"
# Each player befriends the next 20.
mapfile -t names <"$work/names.txt"
pairs=()
for ((i = 0; i < ${#names[@]}; i++)); do
  for ((k = 1; k <= 20; k++)); do pairs+=("${names[$i]}" "${names[$(((i + k) % ${#names[@]}))]}"); done
done
"$build/inkstride-server" friends add "${pairs[@]}" --db "$db" --config "$work/server.conf" >/dev/null
# Statistics of the filled tables, as a database in use has them (autovacuum would take a while).
[ "$store" = postgresql ] && psql -qc "ANALYZE" "${PGDATABASE:-postgres}"

printf "%-8s %-22s %11s %10s %10s %8s\n" store endpoint connections "requests/s" "p50 ms" "p99 ms"
for endpoint in ${ENDPOINTS:-friends update}; do
  path=/record/friends/get
  [ "$endpoint" = update ] && path=/record/update
  for connections in ${CONNECTIONS:-64 512}; do
    result="$(BODIES="$work/$endpoint.txt" PATH_TO_POST="$path" \
      wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" --timeout 10s -s "$here/bodies.lua" "$url" | grep '^RESULT')"
    read -r _ rate p50 p99 errors total <<<"$result"
    printf "%-8s %-22s %11s %10s %10s %10s%s\n" "$store" "$path" "$connections" "$rate" "$p50" "$p99" \
      "$([ "$errors" -gt 0 ] && echo " ($errors errors of $total)")"
  done
done
