#!/usr/bin/env bash
# The scripts that write into a folder a user names remove only what they
# wrote there: each is shown a folder that holds a file of the user's, and
# refuses it, the file as it was; the emulator's runner is shown a folder
# of an earlier run too, whose screenshots alone it removes.
# Usage: scripts_keep_users_files.sh SOURCE
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A case: a name, the folder to set up, the command; the script must give 2
# and leave every file under the folder as it was.
refused() {
  local name=$1 folder=$2
  shift 2
  local before status=0
  before=$(cd "$folder" && find . -type f -exec sha1sum {} + | sort)
  "$@" >"$work/out.txt" 2>"$work/err.txt" </dev/null || status=$?
  [ "$status" -eq 2 ] || fail "$name: status $status, not 2: $(cat "$work/err.txt")"
  [ "$(cd "$folder" && find . -type f -exec sha1sum {} + | sort)" = "$before" ] || fail "$name: the folder changed"
  grep -q "beach\|user" "$work/err.txt" || fail "$name: the refusal does not name the file: $(cat "$work/err.txt")"
}

mkdir -p "$work/pics"
echo photo >"$work/pics/frame-2019-beach.png"
refused "demo into a folder of pictures" "$work/pics" "$source/scripts/demo.sh" "$work/pics"
# A folder an earlier demo wrote, with the user's file added since.
echo 'frame-01.png' >"$work/pics/.demo-files"
echo old >"$work/pics/frame-01.png"
refused "demo into its own folder with a file added" "$work/pics" "$source/scripts/demo.sh" "$work/pics"
# Relative to the folder it is run from, not to the source.
(cd "$work" && refused "demo into a relative folder" "$work/pics" "$source/scripts/demo.sh" pics)

headless() { "$source/scripts/mupen64plus-headless.sh" no-such-video-plugin "$work/rom.z64" "$1" 1 5; }
echo 'not a ROM' >"$work/rom.z64"
mkdir -p "$work/m64/screenshots"
echo notes >"$work/m64/screenshots/user-notes.png"
refused "the emulator into a folder of the user's screenshots" "$work/m64" headless "$work/m64"
echo 'rom-000.png' >"$work/m64/.screenshots-taken"
echo shot >"$work/m64/screenshots/rom-000.png"
refused "the emulator into its own folder with a file added" "$work/m64" headless "$work/m64"

# Sound: a folder of an earlier run alone. Its screenshot is removed, and
# the emulator (which cannot start this ROM) has its status told.
rm "$work/m64/screenshots/user-notes.png"
status=0
headless "$work/m64" >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 2 ] || fail "the emulator's run gave status $status"
[ ! -e "$work/m64/screenshots/rom-000.png" ] || fail "the earlier run's screenshot was kept"
[ -f "$work/m64/.screenshots-taken" ] || fail "the run listed no screenshots"
echo "scripts keep the user's files: passed"
