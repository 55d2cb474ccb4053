#!/usr/bin/env bash
# SIGTERM and SIGINT end the game in an orderly way, whatever it is doing: while it builds a large
# level (a generated one, 10,000 obstacles) and while a level runs. Each time the game must log the
# signal and exit with 128 + its number; a game that does not end is killed and the test fails.
#   run-signal-test.sh GAME ASSETS WORKDIR
set -uo pipefail
game=$1 assets=$2 work=$3
rm -rf "$work" && mkdir -p "$work/assets/Levels/World1/Stage1" "$work/data"
for entry in "$assets"/*; do
  [ "$(basename "$entry")" = Levels ] || ln -s "$entry" "$work/assets/$(basename "$entry")"
done
for stage in "$assets"/Levels/World1/*; do
  [ "$(basename "$stage")" = Stage1 ] || ln -s "$stage" "$work/assets/Levels/World1/$(basename "$stage")"
done
python3 - "$work/assets/Levels/World1/Stage1/Level1.svg" <<'PY'
import math, sys
out = ['<svg width="11250" height="11250"><g><path d="M -5500,-5500 L 5500,-5500 L 5500,5500 L -5500,5500 Z"/></g>',
       '<g><entity type="obstacle"/>']
for k in range(9999):
    cx, cy = -5000 + 100 * (k % 100 + 0.5), -5000 + 100 * (k // 100 + 0.5)
    p = [f"{cx + 30 * math.cos(a * math.pi / 10):.2f},{cy + 30 * math.sin(a * math.pi / 10):.2f}" for a in range(20)]
    out.append('<path d="M ' + p[0] + ' L ' + ' '.join(p[1:]) + ' Z"/>')
out.append('</g><g><game x="-5250" y="7000" startRotation="-90" levelFinishZoom="0.1" levelFinishX="-5250" '
           'levelFinishY="15000" timeForThreeStars="10" timeForTwoStars="20"/></g></svg>')
open(sys.argv[1], "w").write("".join(out))
PY
cp "$assets/Levels/World1/Stage1/Level2.svg" "$work/assets/Levels/World1/Stage1/Level2.svg"

# run NAME LEVEL SIGNAL WAIT_FOR: starts the game on LEVEL, sends SIGNAL once WAIT_FOR is in its log.
run() {
  local name=$1 level=$2 signal=$3 ready=$4 log="$work/$1.log"
  "$game" --headless --frames 1000000 --assets "$work/assets" --data "$work/data" --level 0 "$level" >"$log" 2>&1 &
  local pid=$! waited=0
  until grep -qF -- "$ready" "$log"; do
    sleep 0.05
    waited=$((waited + 1))
    kill -0 "$pid" 2>/dev/null || { echo "$name: the game ended before \"$ready\""; cat "$log"; return 1; }
    [ "$waited" -lt 2400 ] || { echo "$name: no \"$ready\" in two minutes"; kill -KILL "$pid"; return 1; }
  done
  kill "-$signal" "$pid"
  # The game must end by itself; after half a minute it is taken down and the test fails.
  for ((waited = 0; waited < 600; waited++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "$name: still running half a minute after SIG$signal"
    return 1
  fi
  wait "$pid"
  local status=$?
  local number
  number=$(kill -l "$signal")
  [ "$status" -eq $((128 + number)) ] || { echo "$name: exit status $status, expected $((128 + number))"; cat "$log"; return 1; }
  grep -qF "Quit on signal $number" "$log" || { echo "$name: the signal is not in the log"; cat "$log"; return 1; }
  echo "$name: ended by $signal with status $status"
}

run loading 0 TERM "Loading the level: " && run playing 1 INT "starteedd"
