#!/usr/bin/env bash
# What a replay holds at its peak (GNU time's %M) and how long it takes, on
# every core of this machine: FRAMES frames (default 120) drawn in the
# largest window a replay takes (3840 x 2160) written as PNG files and
# hashed, the same at 640 x 480, a game record asking for 8192 x 8192
# (refused, and drawn at --size), and the capture through a pipe followed by
# 1.5 GB of zeros. Usage: scripts/bench-replay-memory.sh [FRAMES]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
frames=${1:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" -j8 --target vexto_replay_tool vexto_opengl >/dev/null
tool=$(realpath "$build/vexto-replay")
# Each frame clears with a fill rectangle and moves a second one.
{
  printf 'vi-width 320\n'
  for ((i = 0; i < frames; i++)); do
    printf 'frame\nstart f%d\ndl f%d at 0x%X\n' $i $i $((0x1000 + 0x40 * i))
    printf '  G_SETSCISSOR 0 0 320 240\n  G_SETFILLCOLOR %d 0 31 1\n' $((i % 32))
    printf '  G_FILLRECT 0 0 319 239\n  G_SETFILLCOLOR 0 31 0 1\n  G_FILLRECT %d 20 %d 200\n  G_ENDDL\n' \
      $((i % 200)) $((i % 200 + 100))
  done
} >"$work/frames.scene"
(cd "$work" && VEXTO_CAPTURE=frames.vxcap "$tool" frames.scene --hash >/dev/null)
# The first game record's window, at byte 724, asks for 8192 x 8192.
cp "$work/frames.vxcap" "$work/huge-window.vxcap"
printf '\x00\x20\x00\x00\x00\x20\x00\x00' | dd of="$work/huge-window.vxcap" bs=1 seek=724 conv=notrunc status=none

measure() {
  local what=$1
  shift
  rm -rf "$work/png"
  /usr/bin/time -o "$work/time.txt" -f "%M %e" "$@" >/dev/null 2>&1 || true
  read -r kilobytes seconds < <(tail -1 "$work/time.txt")
  printf '%-58s %6d MB  %6.2f s\n' "$what" $((kilobytes / 1000)) "$seconds"
}

echo "$(nproc) cores; $frames frames"
measure "3840 x 2160, PNG files" "$tool" "$work/frames.vxcap" --size 3840x2160 -o "$work/png/f-%03d.png"
measure "3840 x 2160, --hash" "$tool" "$work/frames.vxcap" --size 3840x2160 --hash
measure "640 x 480, PNG files" "$tool" "$work/frames.vxcap" -o "$work/png/f-%03d.png"
measure "a record asking for 8192 x 8192 (refused)" "$tool" "$work/huge-window.vxcap" --hash
measure "the same drawn at --size 3840x2160, PNG files" "$tool" "$work/huge-window.vxcap" --size 3840x2160 \
  -o "$work/png/f-%03d.png"
measure "through a pipe, then 1.5 GB of zeros, --hash" bash -c \
  "(cat '$work/frames.vxcap'; head -c 1500000000 /dev/zero) | '$tool' - --hash"
