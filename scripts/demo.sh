#!/usr/bin/env bash
# The main job: installs what the build needs, builds the plugin and
# vexto-replay, and renders the demo scene (replay/demo.scene) to one PNG a
# frame and a contact sheet of all of them, in the folder it names at the end
# (out/demo, or the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-out/demo}

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target vexto_replay_tool

mkdir -p "$out"
rm -f "$out"/frame-*.png "$out"/contact-sheet.png
"$build/vexto-replay" replay/demo.scene -o "$out/frame-%02d.png" --contact-sheet "$out/contact-sheet.png"
echo "The demo's frames and contact sheet are in $(cd "$out" && pwd)/"
