#!/usr/bin/env bash
# Start-up: the time from exec to the first frame on screen, the processor time spent
# by then (all threads; steadier than the wall time on a busy machine), and the resident
# memory then, of the packed game beside a minimal SDL2 OpenGL window and a
# minimal SFML window. A probe preloaded into each program ends it at the frame's
# buffer swap (the game's first frame is its second swap: the first presents the
# cleared window during start-up). The programs run in alternation, round after round.
# Usage: bench/startup.sh [build folder] [rounds]; needs a display.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
rounds="${2:-5}"
probe="$build/bench/libstartup_probe.so"
launch="$build/bench/startup_launch"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-x11}"
names=(game sdl2 sfml)
declare -A program=([game]="$build/game/packed/HopTrail_1" [sdl2]="$build/bench/startup_sdl2_window"
                    [sfml]="$build/bench/startup_sfml_window")
declare -A swap=([game]=2 [sdl2]=1 [sfml]=1)
out=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$out" "$work"' EXIT

declare -A ms rss cpu
for round in $(seq 1 "$rounds"); do
  for name in "${names[@]}"; do
    [ -x "${program[$name]}" ] || continue
    : >"$out"
    # The game runs from a copy in an empty folder, as a shipped single file would.
    cp "${program[$name]}" "$work/$name"
    (cd "$work" && LD_PRELOAD="$probe" FIRST_FRAME_SWAP="${swap[$name]}" FIRST_FRAME_OUT="$out" \
       timeout 20 "$launch" "$work/$name" >/dev/null 2>&1) || true
    read -r t r h c <"$out" || { echo "startup: $name showed no frame" >&2; continue; }
    ms[$name]+="$t "
    rss[$name]+="$r "
    cpu[$name]+="$c "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "== start-up, $rounds alternated rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
for name in "${names[@]}"; do
  [ -n "${ms[$name]:-}" ] || continue
  printf '  %-5s first frame ms: %-40s median %6.1f   processor ms: %-40s median %6.1f   resident kB: %-45s median %7.0f\n' \
    "$name" "${ms[$name]}" "$(median <<<"${ms[$name]}")" "${cpu[$name]}" "$(median <<<"${cpu[$name]}")" \
    "${rss[$name]}" "$(median <<<"${rss[$name]}")"
done
for peer in sdl2 sfml; do
  [ -n "${ms[game]:-}" ] && [ -n "${ms[$peer]:-}" ] || continue
  awk -v p="$peer" -v gm="$(median <<<"${ms[game]}")" -v pm="$(median <<<"${ms[$peer]}")" \
      -v gr="$(median <<<"${rss[game]}")" -v pr="$(median <<<"${rss[$peer]}")" \
      -v gc="$(median <<<"${cpu[game]}")" -v pc="$(median <<<"${cpu[$peer]}")" \
      'BEGIN { printf "  ratio game / %-5s first frame %.2f   processor time %.2f   resident memory %.2f\n", p, gm / pm, gc / pc, gr / pr }'
done
