#!/bin/sh
# Run by CTest after the tests (tests/temporary_folder.cmake.in): fails,
# naming what is there, when the tests left anything in the run's temporary
# folder, and removes the folder either way.
# Usage: temporary-folder-left-empty.sh FOLDER
set -eu
folder=$1
left=$(find "$folder" -mindepth 1 -maxdepth 2 2>/dev/null || true)
rm -rf -- "$folder"
[ -z "$left" ] && exit 0
echo "FAIL: the tests left these in their temporary folder, which every test must leave as it found it:" >&2
echo "$left" >&2
exit 1
