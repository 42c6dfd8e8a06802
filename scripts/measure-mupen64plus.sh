#!/usr/bin/env bash
# Measures what Vexto's OpenGL costs per frame inside mupen64plus: the
# emulator's wall time running the bench ROM (every frame about 1,400
# commands and 1,300 lit and vertex-coloured triangles) with the plugin,
# minus the same with the interrupt-only plugin. Each is timed at two frame
# counts and the difference taken, so that start-up and shut-down cancel;
# the fastest of a few runs counts. The plugin is timed with capture off and
# with capture on (VEXTO_CAPTURE), and the size of a 600-frame capture is
# given.
# Usage: scripts/measure-mupen64plus.sh [build folder]   (after a build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
rom=$build/test_rom/vexto-bench.z64
vexto=$build/mupen64plus/mupen64plus-video-vexto.so
baseline=$build/mupen64plus/mupen64plus-video-interrupt-only.so
short=100
long=700
runs=${RUNS:-5}

capture=$build/measure/bench.vxcap

# Seconds of the fastest of $runs runs; a third argument captures the run.
fastest() {
  local plugin=$1 frames=$2 captured=${3:-} best="" start end
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    VEXTO_CAPTURE=${captured:+$capture} scripts/mupen64plus-headless.sh "$plugin" "$rom" "$build/measure" "$frames" 120 \
      >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { t = b - a; if (best == "" || t < best) best = t; printf "%.3f", best }')
  done
  echo "$best"
}

vexto_short=$(fastest "$vexto" $short)
vexto_long=$(fastest "$vexto" $long)
captured_short=$(fastest "$vexto" $short captured)
captured_long=$(fastest "$vexto" $long captured)
base_short=$(fastest "$baseline" $short)
base_long=$(fastest "$baseline" $long)
frames=$((long - short))
per_frame() { awk -v a="$1" -v b="$2" -v n="$frames" 'BEGIN { printf "%.3f", 1000 * (a - b) / n }'; }
vexto_frame=$(per_frame "$vexto_long" "$vexto_short")
captured_frame=$(per_frame "$captured_long" "$captured_short")
base_frame=$(per_frame "$base_long" "$base_short")
echo "frames $short and $long, fastest of $runs runs each"
echo "with Vexto's OpenGL:   ${vexto_short} s, ${vexto_long} s: ${vexto_frame} ms a frame"
echo "capture on:            ${captured_short} s, ${captured_long} s: ${captured_frame} ms a frame"
echo "interrupt only:        ${base_short} s, ${base_long} s: ${base_frame} ms a frame"
cost=$(awk -v a="$vexto_frame" -v b="$base_frame" 'BEGIN { printf "%.3f", a - b }')
captured_cost=$(awk -v a="$captured_frame" -v b="$base_frame" 'BEGIN { printf "%.3f", a - b }')
echo "the plugin's cost:     ${cost} ms a frame"
echo "with capture on:       ${captured_cost} ms a frame ($(awk -v a="$captured_cost" -v b="$cost" 'BEGIN { printf "%+.1f", 100 * (a - b) / b }')%)"
VEXTO_CAPTURE=$capture scripts/mupen64plus-headless.sh "$vexto" "$rom" "$build/measure" 600 120 >/dev/null 2>&1
echo "a capture of 600 frames: $(stat -c %s "$capture") bytes"
