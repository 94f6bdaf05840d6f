#!/usr/bin/env bash
# The game in the language beside the game in C++: HopTrail_1_qnd (compiled by qndc from
# game/hoptrail.qnd) and HopTrail_1 run in alternation, round after round, each for a
# number of seconds of frames after its start-up and first fall, with a probe preloaded
# that times every buffer swap (bench/compare/frame_probe.c). Reported per round and as
# medians: the mean and 99th-percentile time between frames, the CPU time per frame (all
# threads, the software renderer's included) and the resident and peak resident memory.
# The two should be equal within noise: they run the same engine on the same scene.
# Usage: bench/game_compare.sh [build folder] [seconds] [rounds]; needs a display.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
seconds="${2:-10}"
rounds="${3:-3}"
probe="$build/bench/libframe_probe.so"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
names=(cpp qnd)
declare -A program=([cpp]="$build/game/HopTrail_1" [qnd]="$build/game/HopTrail_1_qnd")
for name in "${names[@]}"; do
  [ -x "${program[$name]}" ] || { echo "game_compare: build ${program[$name]} first" >&2; exit 1; }
done
[ -f "$probe" ] || { echo "game_compare: build the target frame_probe first" >&2; exit 1; }
out=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$out" "$work"' EXIT

declare -A interval p99 cpu rss hwm
for round in $(seq 1 "$rounds"); do
  echo "== round $round of $rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  for name in "${names[@]}"; do
    : >"$out"
    # The error log goes into a scratch folder; the game runs beside its media.
    (cd "$build/game" && TMPDIR=$work LD_PRELOAD="$probe" FRAME_PROBE_SKIP=120 \
       FRAME_PROBE_FRAMES=$((seconds * 60)) FRAME_PROBE_OUT="$out" \
       timeout $((seconds + 30)) "${program[$name]}" >/dev/null 2>&1) || true
    read -r frames i p c r h <"$out" || { echo "game_compare: $name gave no figures" >&2; continue; }
    printf '  %-3s %5d frames  interval mean %6.3f ms  p99 %6.3f ms  cpu %6.3f ms/frame  resident %7d kB  peak %7d kB\n' \
      "$name" "$frames" "$i" "$p" "$c" "$r" "$h"
    interval[$name]+="$i " p99[$name]+="$p " cpu[$name]+="$c " rss[$name]+="$r " hwm[$name]+="$h "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "== medians of $rounds rounds, $seconds s of frames each"
for name in "${names[@]}"; do
  [ -n "${cpu[$name]:-}" ] || continue
  printf '  %-3s interval mean %6.3f ms  p99 %6.3f ms  cpu %6.3f ms/frame  resident %7.0f kB  peak %7.0f kB\n' "$name" \
    "$(median <<<"${interval[$name]}")" "$(median <<<"${p99[$name]}")" "$(median <<<"${cpu[$name]}")" \
    "$(median <<<"${rss[$name]}")" "$(median <<<"${hwm[$name]}")"
done
if [ -n "${cpu[cpp]:-}" ] && [ -n "${cpu[qnd]:-}" ]; then
  awk -v qc="$(median <<<"${cpu[qnd]}")" -v cc="$(median <<<"${cpu[cpp]}")" \
      -v qr="$(median <<<"${rss[qnd]}")" -v cr="$(median <<<"${rss[cpp]}")" \
      'BEGIN { printf "  ratio qnd / cpp: cpu per frame %.3f   resident memory %.3f\n", qc / cc, qr / cr }'
fi
