#!/bin/sh
# Runs a command that writes into a folder of the build with the folder
# emptied first, so that whatever a test later reads there this run wrote,
# and nothing an earlier run left passes for it.
# Usage: run-in-empty-folder.sh FOLDER COMMAND [ARGUMENT...]
set -eu
folder=$1
shift
case $folder in
  /?*/?*) ;;
  *) echo "run-in-empty-folder.sh: '$folder' is not an absolute path below a top-level folder" >&2; exit 2 ;;
esac
rm -rf -- "$folder"
mkdir -p -- "$folder"
exec "$@"
