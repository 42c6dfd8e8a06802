#!/usr/bin/env bash
# The main job: installs what the build needs, builds the plugin and
# vexto-replay, and renders the demo scene (replay/demo.scene) to one PNG a
# frame and a contact sheet of all of them, in the folder it names at the end
# (out/demo, or the folder given as the first argument, from the current
# folder). The folder is new, empty or one an earlier demo wrote, which then
# holds nothing but what that demo wrote (listed in .demo-files): the demo
# replaces only its own files and refuses a folder that holds others.
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/../out/demo}")
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
made=$out/.demo-files

if [[ -e $out && ! -d $out ]]; then
  echo "scripts/demo.sh: $out is a file, not a folder: give a folder for the demo's pictures" >&2
  exit 2
fi
if [[ -d $out ]]; then
  while IFS= read -r -d '' file; do
    name=${file##*/}
    if [[ $name != .demo-files ]] && ! { [[ -f $made && -f $file && ! -L $file ]] && grep -qxF -- "$name" "$made"; }; then
      echo "scripts/demo.sh: $out holds $name, which no demo wrote: give an empty or new folder" >&2
      exit 2
    fi
  done < <(find "$out" -mindepth 1 -maxdepth 1 -print0)
fi

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vexto_replay_tool

mkdir -p "$out"
if [[ -f $made ]]; then
  while IFS= read -r name; do rm -f -- "$out/$name"; done < "$made"
fi
"$build/vexto-replay" replay/demo.scene -o "$out/frame-%02d.png" --contact-sheet "$out/contact-sheet.png"
find "$out" -mindepth 1 -maxdepth 1 -type f \( -name 'frame-*.png' -o -name contact-sheet.png \) -printf '%f\n' | sort > "$made"
echo "The demo's frames and contact sheet are in $out/"
