#!/usr/bin/env bash
# The main job as a machine with only the base packages sees it: a new build
# in which the Windows tool chain, the mupen64plus headers and front end and
# the MIPS cross compiler are found nowhere, configured with the defaults,
# then scripts/demo.sh on that build. The configure must name each part it
# leaves out, and the demo must build and write the pictures a newcomer is
# shown: the contact sheet byte for byte the one in docs/ that the README
# shows, and six frames of 640 x 480, each its own.
# Usage: demo_without_optional_tools.sh SOURCE_FOLDER WORK_FOLDER
set -euo pipefail
source=$(realpath "$1")
work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
nowhere=$work/nowhere

cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXTO_MINGW_CXX="$nowhere/i686-w64-mingw32-g++-posix" -DVEXTO_WINE="$nowhere/wine" \
  -DVEXTO_XVFB_RUN="$nowhere/xvfb-run" -DMUPEN64PLUS_INCLUDE_DIR="$nowhere/include" \
  -DVEXTO_MIPS_CC="$nowhere/mips-linux-gnu-gcc" -DVEXTO_MIPS_OBJCOPY="$nowhere/mips-linux-gnu-objcopy" \
  -DVEXTO_MUPEN64PLUS_FRONT_END="$nowhere/mupen64plus" -DVEXTO_MUPEN64PLUS_RSP="$nowhere/mupen64plus-rsp-hle.so" \
  >"$work/configure.log"

status=0
for part in "the Windows build" "the mupen64plus plugin" "the test and bench ROMs" "the end-to-end test in mupen64plus"; do
  if ! grep -q "^-- Leaving out $part: needs .* (from scripts/install-[a-z0-9-]*\.sh)$" "$work/configure.log"; then
    echo "the configure does not say that it leaves out $part" >&2
    status=1
  fi
done

BUILD_DIR="$work/build" JOBS=${JOBS:-2} "$source/scripts/demo.sh" "$work/demo"
demo=$work/demo
if ! cmp -s "$demo/contact-sheet.png" "$source/docs/demo-contact-sheet.png"; then
  echo "the demo's contact sheet $demo/contact-sheet.png is not docs/demo-contact-sheet.png, which the README shows" >&2
  status=1
fi
# A PNG's width and height, the first eight bytes of its header chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" 2>/dev/null | awk '{printf "%d x %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }
for n in 1 2 3 4 5 6; do
  frame=$demo/frame-0$n.png
  size=$(png_size "$frame" || true)
  if [ "$size" != "640 x 480" ]; then
    echo "the demo did not write $frame as a 640 x 480 picture (${size:-no picture})" >&2
    status=1
  fi
  if [ "$n" -gt 1 ] && cmp -s "$frame" "$demo/frame-0$((n - 1)).png"; then
    echo "the demo wrote frame $n as frame $((n - 1)), where the meshes have turned" >&2
    status=1
  fi
done
exit $status
