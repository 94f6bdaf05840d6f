#!/usr/bin/env bash
# Sprites a 60 fps frame holds (the scene of sprite_scene.h, fitted from the frame times
# at two counts) on the engine and on the libraries one would pick instead: SDL2's
# renderer, SFML (sprites and a vertex array) and plain OpenGL quads on a window with
# and without a depth buffer. The programs run in alternation, round after round, so
# that each round's ratios come from the same minutes of a shared machine.
# Usage: bench/sprite_compare.sh [build folder] [rounds]; needs a display.
set -euo pipefail
build="${1:-build}"
rounds="${2:-3}"
programs=(bench_sprite_bench bench_sprite_sdl2_bench bench_sprite_sfml_bench bench_sprite_rawgl_bench)

# Prints "name count" for every At60 row of one program.
measure() {
  "$build/bench/$1" --benchmark_filter='^At60_' --benchmark_format=csv 2>/dev/null |
    awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); if ($i == "sprites_at_60fps") col = i }; next }
             col && /^"?At60_/ { gsub(/"/, "", $1); sub(/\/.*/, "", $1); printf "%s %.0f\n", $1, $col }'
}

for round in $(seq 1 "$rounds"); do
  results=$(mktemp)
  for p in "${programs[@]}"; do
    [ -x "$build/bench/$p" ] && measure "$p" >>"$results"
  done
  echo "== sprites at 60 fps, round $round of $rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  awk '
    { count[$1] = $2; order[++n] = $1 }
    function best(pattern,   i, b, who) {
      b = 0
      for (i = 1; i <= n; ++i) if (order[i] ~ pattern && count[order[i]] > b) { b = count[order[i]]; who = order[i] }
      bestName = who
      return b
    }
    function ratio(label, ours, oursName, pattern,   peer) {
      peer = best(pattern)
      if (ours > 0 && peer > 0)
        printf "  ratio %-40s %5.2f  (%s %d / %s %d)\n", label, ours / peer, oursName, ours, bestName, peer
    }
    END {
      for (i = 1; i <= n; ++i) printf "  %-36s %7d\n", substr(order[i], 6), count[order[i]]
      blended = count["At60_Quendar_Blended"]; tested = count["At60_Quendar_AlphaTested"]
      libraries = "^At60_(SDL2Renderer|SFML|SFMLVertexArray)_"
      ratio("blended / best 2D library", blended, "ours", libraries)
      ratio("alpha-tested / best 2D library", tested, "ours", libraries)
      ratio("blended / GL quads, depth buffer", blended, "ours", "^At60_RawGLDepth_Blended$")
      ratio("alpha-tested / GL quads, depth buffer", tested, "ours", "^At60_RawGLDepth_AlphaTested$")
      ratio("blended / GL quads, no depth buffer", blended, "ours", "^At60_RawGLNoDepth_Blended$")
      ratio("alpha-tested / GL quads, no depth buffer", tested, "ours", "^At60_RawGLNoDepth_AlphaTested$")
    }' "$results"
  rm -f "$results"
done
