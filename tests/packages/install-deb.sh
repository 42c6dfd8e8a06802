#!/usr/bin/env bash
# Installs the Debian package on this machine with apt, as a player would,
# runs what it installed, and removes it again, leaving the machine's
# packages as they were: the mupen64plus front end finds the plugin by its
# name and runs the test ROM headless to a screenshot, and vexto-replay
# prints its version and renders with the plugin it installed.
# It runs as root only (exit 77, skipped, otherwise), and not while the
# package is installed already: it would remove it.
# Usage: install-deb.sh DEB_FOLDER VERSION ROM WORK
set -euo pipefail
deb_folder=$1 version=$2 rom=$3 work=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
package=vexto-opengl
deb=$(realpath "$deb_folder/${package}_${version}_$(dpkg --print-architecture).deb")
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
installed() { grep -qx "install ok installed" <<<"$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null)"; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
# One such test at a time on this machine, whichever build runs it; the
# lock lies where the system keeps locks, not in /tmp, where it would stay.
mkdir -p /run/lock
exec 9>/run/lock/vexto-opengl-package-test.lock
flock -w 900 9 || fail "another build held the package-test lock for 15 minutes"
installed "$package" && skip "$package is installed already, and this test would remove it"

packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture} ${Version}\n' | sort; }
before=$(packages)
apt=(apt-get -q -y -o DPkg::Lock::Timeout=300 --no-install-recommends)
# Nothing but the package may come or go, or the machine would stay changed.
plan=$("${apt[@]}" -s install "$deb" | grep -E '^(Inst|Remv|Conf) ' | grep -v "^Inst $package \|^Conf $package ") &&
  fail "installing the package would change other packages:"$'\n'"$plan"
# Removing it must leave the front end's dependency on a video plugin met.
if installed mupen64plus-ui-console; then
  providers=$(dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\n' |
    awk -F '\t' -v self="$package" '$1 ~ /^ii/ && $2 != self && ", " $3 ", " ~ /, mupen64plus-video[ ,]/ {print $2}')
  [ -n "$providers" ] || fail "no other installed package provides mupen64plus-video"
fi

remove() {
  "${apt[@]}" purge "$package" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; echo "FAIL: could not remove $package" >&2; }
}
rm -rf "$work" && mkdir -p "$work"
trap remove EXIT
trap 'exit 1' INT TERM
"${apt[@]}" install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install $deb failed"; }

[ "$(/usr/bin/vexto-replay --version)" = "vexto-replay (Vexto's OpenGL) $version" ] ||
  fail "vexto-replay --version printed '$(/usr/bin/vexto-replay --version)'"
(cd "$work" && /usr/bin/vexto-replay /usr/share/doc/$package/demo.scene --frames 1 -o demo.png) ||
  fail "the installed vexto-replay did not render the installed demo"

"$source/scripts/mupen64plus-headless.sh" mupen64plus-video-vexto "$rom" "$work/emulator" 5 120 \
  >"$work/emulator.log" 2>&1 || { cat "$work/emulator.log"; fail "mupen64plus did not run the ROM to its screenshot"; }
grep -qF "using Video plugin: 'Vexto's OpenGL v$version'" "$work/emulator.log" ||
  { cat "$work/emulator.log"; fail "the front end did not load the plugin by its name"; }
shot=$(find "$work/emulator/screenshots" -name '*.png' -print -quit 2>/dev/null || true)
[ -n "$shot" ] && [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "no screenshot in $work/emulator/screenshots"

trap - EXIT
remove
installed "$package" && fail "$package is still installed"
for path in /usr/bin/vexto-replay /usr/lib/*/mupen64plus/mupen64plus-video-vexto.so /usr/share/doc/$package; do
  [ ! -e "$path" ] || fail "$path is left behind"
done
after=$(packages)
[ "$before" = "$after" ] || fail "the machine's packages changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
echo "installed $deb, ran the emulator and vexto-replay with it, and removed it again"
