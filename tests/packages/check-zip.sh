#!/usr/bin/env bash
# Makes the Windows ZIP with CPack in the cross build and checks it: the DLL
# at the top level under its exact name, byte for byte the one the Windows
# tests load, beside it only the read-me and the licence (no MinGW runtime
# DLL), both with Windows line ends.
# Usage: check-zip.sh CPACK WINDOWS_BUILD OUT VERSION
set -euo pipefail
cpack=$1 windows_build=$2 out=$3 version=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$out"
"$cpack" --config "$windows_build/CPackConfig.cmake" -G ZIP -B "$out" >/dev/null
zip=$out/vexto-opengl-$version-win32.zip
[ -f "$zip" ] || fail "cpack made no $zip: $(ls "$out")"

listing=$(cmake -E tar tf "$zip" | sort)
expected=$(printf '%s\n' LICENSE.txt README.txt "Vexto's OpenGL.dll")
[ "$listing" = "$expected" ] || fail "the ZIP holds"$'\n'"$listing"$'\n'"and should hold"$'\n'"$expected"

mkdir -p "$out/unpacked"
(cd "$out/unpacked" && cmake -E tar xf "$zip")
cmp "$out/unpacked/Vexto's OpenGL.dll" "$windows_build/Vexto's OpenGL.dll" ||
  fail "the DLL in the ZIP is not the one the Windows tests load"
cmp "$out/unpacked/LICENSE.txt" <(sed 's/$/\r/' "$source/LICENSE") || fail "LICENSE.txt is not the licence"
readme=$out/unpacked/README.txt
[ "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" ] || fail "README.txt has lines without Windows line ends"
for text in "Vexto's OpenGL v$version" "\"Vexto's OpenGL.dll\"" "textures" "GNU General Public License" \
            "set VEXTO_CAPTURE=" "vexto-replay game.vxcap"; do
  grep -qF "$text" "$readme" || fail "README.txt does not say $text"
done
echo "$zip: the tested DLL, its read-me and licence"
