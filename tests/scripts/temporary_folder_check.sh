#!/usr/bin/env bash
# The check that ends every suite run (tests/temporary-folder-left-empty.sh),
# shown a folder the tests left empty and one they left a file in: it passes
# the first, fails the second naming the file, and removes both.
# Usage: temporary_folder_check.sh SOURCE
set -euo pipefail
check=$1/tests/temporary-folder-left-empty.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/empty"
"$check" "$work/empty" 2>"$work/empty.err" || fail "an empty folder failed the check: $(cat "$work/empty.err")"
[ ! -e "$work/empty" ] || fail "the check left the empty folder"

mkdir -p "$work/left/sub"
touch "$work/left/sub/capture_test.vxcap"
status=0
"$check" "$work/left" 2>"$work/left.err" || status=$?
[ "$status" -eq 1 ] || fail "a folder with a file left in it gave status $status, not 1"
grep -qF "$work/left/sub/capture_test.vxcap" "$work/left.err" || fail "the check did not name the file: $(cat "$work/left.err")"
[ ! -e "$work/left" ] || fail "the check left the folder with the file"
echo "the check passed an empty folder and failed one with a file left, naming it"
