#!/usr/bin/env bash
# Measures what Vexto's OpenGL costs per frame inside mupen64plus, where
# players play: in a window (an Xvfb server started once on an explicit
# display, SDL's x11 driver, GLX), where every frame is drawn and presented
# before the next. The bench ROM (every frame about 1,400 commands and 1,300
# lit and vertex-coloured triangles) runs with the plugin, with the plugin
# and capture on (VEXTO_CAPTURE), and with the interrupt-only plugin; each at
# two frame counts, the difference of the two wall times over the frames
# between being the frame's time, so that start-up and shut-down cancel. The
# plugin's cost is its frame time less the interrupt-only plugin's in the
# same round. All runs go in turn, round after round; printed are the
# medians over the rounds with their range.
# As a second figure, the same with SDL's offscreen driver, where the
# surface is single-buffered, the swap does nothing and Mesa draws many
# frames at once: a cost no player sees.
# Usage: scripts/measure-mupen64plus.sh [build folder]   (after a build)
#   ROUNDS (default 9; a round takes about 15 s, the whole about 2.5 min),
#   MEASURE_DISPLAY (default :86; it must be free).
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
rom=$build/test_rom/vexto-bench.z64
vexto=$build/mupen64plus/mupen64plus-video-vexto.so
baseline=$build/mupen64plus/mupen64plus-video-interrupt-only.so
rounds=${ROUNDS:-9}
display=${MEASURE_DISPLAY:-:86}
short=100
long=700
for file in "$rom" "$vexto" "$baseline"; do
  [ -f "$file" ] || { echo "no $file: build first" >&2; exit 1; }
done
if [ -e "/tmp/.X${display#:}-lock" ]; then
  echo "display $display is taken; set MEASURE_DISPLAY to a free one" >&2
  exit 1
fi

work=$(mktemp -d "$build/measure.XXXXXX")
server=""
finish() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=$display xdpyinfo >/dev/null 2>&1 || { echo "Xvfb on $display did not start" >&2; exit 1; }

# One run's wall time in seconds: mode (window or offscreen), setup
# (vexto, captured or interrupt-only), frames.
run() {
  local mode=$1 setup=$2 frames=$3 plugin=$vexto captured="" start end
  [ "$setup" = interrupt-only ] && plugin=$baseline
  [ "$setup" = captured ] && captured=$work/run.vxcap
  local environment=(SDL_VIDEODRIVER=offscreen)
  [ "$mode" = window ] && environment=(SDL_VIDEODRIVER=x11 "DISPLAY=$display")
  start=$(date +%s.%N)
  if ! env "${environment[@]}" VEXTO_CAPTURE="$captured" \
      scripts/mupen64plus-headless.sh "$plugin" "$rom" "$work/emulator" "$frames" 120 >"$work/run.log" 2>&1; then
    echo "the emulator failed ($mode, $setup, $frames frames):" >&2
    cat "$work/run.log" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

began=$(date +%s)
modes=(window offscreen)
setups=(vexto captured interrupt-only)
for round in $(seq "$rounds"); do
  # Each round starts with the next setup, so that none always runs first.
  for i in 0 1 2; do
    setup=${setups[$(((i + round) % 3))]}
    for mode in "${modes[@]}"; do
      for frames in $short $long; do
        wall=$(run "$mode" "$setup" "$frames")  # a failed run ends the script here
        echo "$round $mode $setup $frames $wall" >>"$work/times"
      done
    done
  done
done
elapsed=$(($(date +%s) - began))

VEXTO_CAPTURE=$work/size.vxcap scripts/mupen64plus-headless.sh "$vexto" "$rom" "$work/emulator" 600 120 \
  >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; exit 1; }
capture_bytes=$(stat -c %s "$work/size.vxcap")

load=$(cut -d ' ' -f 1-3 /proc/loadavg)
python3 - "$work/times" "$short" "$long" "$rounds" "$elapsed" "$load" "$capture_bytes" <<'PYTHON'
import statistics, sys
path, short, long, rounds, elapsed, load, capture_bytes = sys.argv[1:]
short, long = int(short), int(long)
seconds = {}
for line in open(path):
    round, mode, setup, frames, wall = line.split()
    seconds[(int(round), mode, setup, int(frames))] = float(wall)
rounds = sorted({key[0] for key in seconds})

def frame_ms(round, mode, setup):
    return 1000 * (seconds[(round, mode, setup, long)] - seconds[(round, mode, setup, short)]) / (long - short)

def cell(values, digits=3):
    return f"{statistics.median(values):.{digits}f} [{min(values):.{digits}f}-{max(values):.{digits}f}]"

print(f"The bench ROM in mupen64plus, {long - short} frames ({short} and {long}), {len(rounds)} rounds in turn,")
print(f"medians [range over the rounds]; load average {load}; {elapsed} s of runs.")
print()
print("| ms a frame | interrupt only | plugin | plugin's cost | plugin's cost, capture on | capture adds |")
print("|---|---:|---:|---:|---:|---:|")
for mode, label in (("window", "in a window (Xvfb, x11, GLX)"), ("offscreen", "offscreen (SDL offscreen, no swap)")):
    base = [frame_ms(r, mode, "interrupt-only") for r in rounds]
    plugin = [frame_ms(r, mode, "vexto") for r in rounds]
    captured = [frame_ms(r, mode, "captured") for r in rounds]
    cost = [p - b for p, b in zip(plugin, base)]
    captured_cost = [c - b for c, b in zip(captured, base)]
    added = 100 * (statistics.median(captured_cost) - statistics.median(cost)) / statistics.median(cost)
    print(f"| {label} | {cell(base)} | {cell(plugin)} | {cell(cost)} | {cell(captured_cost)} | {added:+.1f} % |")
print()
print(f"A capture of 600 frames: {int(capture_bytes):,} bytes.")
PYTHON
