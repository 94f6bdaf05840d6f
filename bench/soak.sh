#!/usr/bin/env bash
# The soak: the game driven by random held keys, then a multiplayer host with guests that
# keep joining, talking and leaving, each for SECONDS (default 600). Each part reports the
# resident memory of the long-running program near its start and at its end, and every
# error: a program that died, an error line, a message on standard error.
#
#   bench/soak.sh [BUILD] [SECONDS]     (needs a display: make soak runs it in a virtual one)
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
seconds=${2:-600}
game="$build/game/HopTrail_1"
net="$build/bench/soak_net"
for program in "$game" "$net"; do
  [ -x "$program" ] || { echo "soak: $program is missing (build the targets HopTrail_1 and soak_net)" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "soak: xdotool is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
errors=0
fail() { echo "soak: ERROR: $*"; errors=$((errors + 1)); }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null; }
hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# ---- the game, random keys held for random times
echo "== game: $seconds s of random held keys (load: $(cut -d' ' -f1-3 /proc/loadavg))"
(cd "$build/game" && exec "$game") >"$work/game.out" 2>"$work/game.err" &
game_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -1)
[ -n "$window" ] || fail "the game showed no window"
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 2
start_rss=$(rss_kb "$game_pid")
keys=(Left Right shift)
presses=0
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ] && kill -0 "$game_pid" 2>/dev/null; do
  down=()
  for key in "${keys[@]}"; do (( RANDOM % 2 )) && down+=("$key"); done
  [ ${#down[@]} -gt 0 ] && xdotool keydown --delay 0 "${down[@]}"
  sleep "0.$(printf '%03d' $((50 + RANDOM % 750)))"
  [ ${#down[@]} -gt 0 ] && xdotool keyup --delay 0 "${down[@]}"
  presses=$((presses + ${#down[@]}))
done
if kill -0 "$game_pid" 2>/dev/null; then
  end_rss=$(rss_kb "$game_pid")
  peak_rss=$(hwm_kb "$game_pid")
  xdotool key --window "$window" Escape
  for _ in $(seq 1 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$game_pid"
  status=$?
  [ $status -eq 0 ] || fail "the game ended with status $status on Escape"
else
  wait "$game_pid"
  fail "the game ended by itself during the soak (status $?)"
  end_rss=? peak_rss=?
fi
[ -s "$work/game.err" ] && fail "the game wrote to standard error: $(head -c 400 "$work/game.err")"
echo "  $presses key presses; resident memory: start ${start_rss:-?} kB, end ${end_rss:-?} kB, peak ${peak_rss:-?} kB"

# ---- the multiplayer host with guests coming and going
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "== multiplayer: host on port $port for $seconds s, guests joining, talking, leaving (load: $(cut -d' ' -f1-3 /proc/loadavg))"
# The host outlives the last guest (who stays at most 10 s), so every guest leaves by itself.
"$net" host "$port" $((seconds + 15)) >"$work/host.out" 2>"$work/host.err" &
host_pid=$!
sleep 2
start_rss=$(rss_kb "$host_pid")
guests=0
guest_pids=()
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ] && kill -0 "$host_pid" 2>/dev/null; do
  # Up to six guests at a time, each staying 1 to 10 seconds.
  alive=()
  for pid in "${guest_pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then alive+=("$pid"); else wait "$pid" || fail "guest $pid ended with status $?"; fi
  done
  guest_pids=("${alive[@]}")
  if [ ${#guest_pids[@]} -lt 6 ]; then
    guests=$((guests + 1))
    "$net" client "$port" $((30 + RANDOM % 270)) "$guests" >>"$work/guests.out" 2>>"$work/guests.err" &
    guest_pids+=($!)
  fi
  sleep 0.3
  now_rss=$(rss_kb "$host_pid")
  [ -n "$now_rss" ] && end_rss=$now_rss && peak_rss=$(hwm_kb "$host_pid")
done
for pid in "${guest_pids[@]}"; do wait "$pid" || fail "guest $pid ended with status $?"; done
kill -0 "$host_pid" 2>/dev/null || fail "the host ended before its time"
wait "$host_pid"
status=$?
[ $status -eq 0 ] || fail "the host ended with status $status"
grep -h "error" "$work/host.out" "$work/guests.out" | sort | uniq -c | while read -r line; do echo "soak: ERROR: $line"; done
errors=$((errors + $(grep -h -c "error" "$work/host.out" "$work/guests.out" | paste -sd+ | bc)))
[ -s "$work/host.err" ] && fail "the host wrote to standard error: $(head -c 400 "$work/host.err")"
[ -s "$work/guests.err" ] && fail "guests wrote to standard error: $(sort "$work/guests.err" | uniq -c | head -5)"
echo "  $guests guests; $(grep -h '^host:' "$work/host.out" | sed 's/^host: //')"
echo "  host resident memory: start ${start_rss:-?} kB, end (last sample) ${end_rss:-?} kB, peak ${peak_rss:-?} kB"

echo "== soak: $errors error(s)"
[ $errors -eq 0 ]
