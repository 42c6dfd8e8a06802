#!/usr/bin/env bash
# What vexto-replay --info costs against the replay it summarises: peak
# resident memory (GNU time's %M) and wall time on long captures, made in a
# folder of the script's own: the demo's six frames captured through the
# built plugin, then each length's frames repeating the demo's last, as a
# long run of a game that shows one picture a while records them (20 bytes
# a frame). Each length gets --info; the first also a --hash replay.
# Usage: scripts/bench-info.sh [FRAMES...] (default: 10000 400000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
lengths=("$@")
[ ${#lengths[@]} -gt 0 ] || lengths=(10000 400000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j6 --target vexto_replay_tool vexto_opengl >/dev/null
tool=$(realpath "$build/vexto-replay")
cp replay/demo.scene "$work/demo.scene"
(cd "$work" && VEXTO_CAPTURE=demo.vxcap "$tool" demo.scene --hash >/dev/null)
# The demo's last task starts at 0x1000: its ProcessDList and UpdateScreen.
printf '\x05\x00\x00\x00\x04\x00\x00\x00\x00\x10\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00' >"$work/frame"
printf '\x07\x00\x00\x00\x00\x00\x00\x00' >"$work/closed"

# demo.vxcap less its RomClosed, the frames, the RomClosed.
make_capture() {
  local frames=$1 out=$2
  cp "$work/frame" "$work/frames"
  while [ "$(stat -c %s "$work/frames")" -lt $((frames * 20)) ]; do
    cat "$work/frames" "$work/frames" >"$work/twice"
    mv "$work/twice" "$work/frames"
  done
  { head -c -8 "$work/demo.vxcap"; head -c $((frames * 20)) "$work/frames"; cat "$work/closed"; } >"$out"
  rm "$work/frames"
}

measure() {
  local what=$1
  shift
  /usr/bin/time -o "$work/time.txt" -f "%M %e" "$@" >"$work/out.txt" 2>/dev/null
  read -r kilobytes seconds < <(tail -1 "$work/time.txt")
  printf '%-44s %6d MB  %7.2f s\n' "$what" $((kilobytes / 1000)) "$seconds"
}

echo "$(nproc) cores"
for ((i = 0; i < ${#lengths[@]}; i++)); do
  frames=${lengths[$i]}
  capture="$work/long-$frames.vxcap"
  make_capture "$frames" "$capture"
  size=$(stat -c %s "$capture")
  measure "--info, $((frames + 6)) frames, $size bytes" "$tool" --info "$capture"
  grep '^frames' "$work/out.txt"
  if [ "$i" -eq 0 ]; then measure "--hash, the same" "$tool" "$capture" --hash; fi
  rm "$capture"
done
