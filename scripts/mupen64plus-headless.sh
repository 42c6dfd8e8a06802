#!/usr/bin/env bash
# Runs a ROM in the Debian mupen64plus front end with a given video plugin,
# headless and bounded: no display (SDL's offscreen driver, unless
# SDL_VIDEODRIVER=x11 and a DISPLAY ask for a window), no sound, no controller, no speed limit,
# every file the emulator writes kept in the work folder. It stops after the
# last graphics task of --testshots, or after the time limit.
# Usage: scripts/mupen64plus-headless.sh VIDEO_PLUGIN ROM WORK_FOLDER TESTSHOTS [SECONDS [OPTION...]]
#   VIDEO_PLUGIN: a path, or a bare name that the front end looks up among its
#   installed plugins.
#   TESTSHOTS: graphics tasks to take screenshots at, e.g. 6,7,8; they land in
#   WORK_FOLDER/screenshots, which holds nothing else: the screenshots an
#   earlier run there took (listed in WORK_FOLDER/.screenshots-taken) are
#   removed first, and a screenshots folder that holds any other file is
#   refused. OPTIONs go to the front end, e.g. --resolution 1920x1080.
set -euo pipefail
plugin=$1
[[ $plugin == */* ]] && plugin=$(realpath "$plugin")
rom=$(realpath "$2")
work=$3
shots=$4
seconds=${5:-60}
shift $(($# < 5 ? $# : 5))
plugins=/usr/lib/x86_64-linux-gnu/mupen64plus

mkdir -p "$work"/{config,data,cache,screenshots,saves}
work=$(realpath "$work")
taken=$work/.screenshots-taken
while IFS= read -r -d '' file; do
  if ! { [[ -f $taken && -f $file && ! -L $file ]] && grep -qxF -- "${file##*/}" "$taken"; }; then
    echo "scripts/mupen64plus-headless.sh: $file is no screenshot of an earlier run here: move it, or give another work folder" >&2
    exit 2
  fi
done < <(find "$work/screenshots" -mindepth 1 -maxdepth 1 -print0)
if [[ -f $taken ]]; then
  while IFS= read -r name; do rm -f -- "$work/screenshots/$name"; done < "$taken"
  rm -f "$taken"
fi

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
# SDL_VIDEODRIVER=x11 with a DISPLAY runs it in a window instead.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
status=0
timeout --kill-after=10 "$seconds" /usr/games/mupen64plus \
  --nosaveoptions --noosd --windowed --nospeedlimit \
  --configdir "$work/config" --datadir /usr/share/games/mupen64plus --sshotdir "$work/screenshots" \
  --set "Core[SaveSRAMPath]=$work/saves" --set "Core[SaveStatePath]=$work/saves" \
  --set "Core[GbCameraVideoCaptureBackend1]=" \
  --gfx "$plugin" --rsp "$plugins/mupen64plus-rsp-hle.so" --audio dummy --input dummy \
  --emumode 2 --testshots "$shots" "$@" "$rom" || status=$?
find "$work/screenshots" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' > "$taken"
exit $status
