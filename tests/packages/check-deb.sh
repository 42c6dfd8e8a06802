#!/usr/bin/env bash
# Makes the Debian package with CPack and checks what dpkg-deb shows of it:
# its name and version, the dependencies computed from the shared libraries,
# that it provides mupen64plus-video, and each file at its place.
# Usage: check-deb.sh CPACK CPACK_CONFIG OUT VERSION
set -euo pipefail
cpack=$1 config=$2 out=$3 version=$4
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$out"
"$cpack" --config "$config" -G DEB -B "$out" >/dev/null
arch=$(dpkg --print-architecture)
multiarch=$(gcc -print-multiarch)
deb=$out/vexto-opengl_${version}_$arch.deb
[ -f "$deb" ] || fail "cpack made no $deb: $(ls "$out")"

field() { dpkg-deb --field "$deb" "$1"; }
for expected in "Package=vexto-opengl" "Version=$version" "Architecture=$arch" "Provides=mupen64plus-video" \
                "Section=games"; do
  [ "$(field "${expected%%=*}")" = "${expected#*=}" ] ||
    fail "${expected%%=*} is '$(field "${expected%%=*}")', not '${expected#*=}'"
done
# Only dpkg-shlibdeps names these, with versions from the libraries' symbols.
depends=$(field Depends)
for library in "libc6 (>= " "libpng16-16 (>= " "libstdc++6 (>= " libegl1 libopengl0; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
description=$(field Description)
[[ $description == "Nintendo 64 graphics plugin"* ]] || fail "no description: $description"
[[ $description == *"VEXTO_CAPTURE=FILE"* ]] || fail "the description leaves captures out: $description"

# Every file, with its mode and owner.
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)
expected=$(sort <<FILES
-rwxr-xr-x root/root ./usr/bin/vexto-replay
-rw-r--r-- root/root ./usr/lib/$multiarch/mupen64plus/mupen64plus-video-vexto.so
-rw-r--r-- root/root ./usr/lib/$multiarch/vexto-opengl/vexto-opengl.so
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/CAPTURE_FORMAT.md
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/CHANGELOG.md
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/LICENSE
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/README.md
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/SCENE_FORMAT.md
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/copyright
-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/demo.scene
$(for document in "$source"/docs/*.md "$source"/docs/*.png; do
    echo "-rw-r--r-- root/root ./usr/share/doc/vexto-opengl/docs/${document##*/}"
  done)
FILES
)
[ "$files" = "$expected" ] || fail "the package's files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"
echo "$deb: fields and files as they should be"
