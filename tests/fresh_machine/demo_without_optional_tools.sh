#!/usr/bin/env bash
# The main job as a machine with only the base packages sees it: a new build
# in which the Windows tool chain, the mupen64plus headers and front end and
# the MIPS cross compiler are found nowhere, configured with the defaults,
# then scripts/demo.sh on that build. The configure must name each part it
# leaves out, and the demo must build and write its pictures.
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
for picture in frame-01.png frame-02.png frame-03.png frame-04.png frame-05.png frame-06.png contact-sheet.png; do
  if [ ! -s "$work/demo/$picture" ]; then
    echo "the demo did not write $picture" >&2
    status=1
  fi
done
exit $status
