#!/usr/bin/env bash
# cmake --install under a prefix other than /usr: every part lands at its
# usual place under it, and the installed vexto-replay finds the plugin it
# loads from its own folder.
# Usage: install-prefix.sh BUILD PREFIX VERSION
set -euo pipefail
build=$1 prefix=$2 version=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
arch=$(gcc -print-multiarch)
for file in bin/vexto-replay lib/$arch/vexto-opengl/vexto-opengl.so \
            lib/$arch/mupen64plus/mupen64plus-video-vexto.so \
            share/doc/vexto-opengl/{README.md,CHANGELOG.md,LICENSE,copyright,SCENE_FORMAT.md,CAPTURE_FORMAT.md,demo.scene}; do
  [ -f "$prefix/$file" ] || fail "cmake --install put nothing at $prefix/$file"
done
[ -x "$prefix/bin/vexto-replay" ] || fail "$prefix/bin/vexto-replay is not executable"
# Every link and picture of the installed documents, Markdown's or HTML's,
# leads to a file installed with them.
docs=$prefix/share/doc/vexto-opengl
for document in "$docs"/README.md "$docs"/docs/*.md; do
  for link in $(grep -o -e '](\([^)#:]*\)' -e '\(src\|href\)="[^"#:]*"' "$document" |
                sed -e 's/^](//' -e 's/^\(src\|href\)="//' -e 's/"$//'); do
    [ -e "$(dirname "$document")/$link" ] || fail "${document#"$docs"/} shows or links to $link, which is not installed"
  done
done
help=$("$prefix/bin/vexto-replay" --help)
[[ $help == *"SCENE_FORMAT.md and CAPTURE_FORMAT.md, in"$'\n'"$(realpath "$docs")."* ]] ||
  fail "--help does not name the installed documents' folder: $help"

[ "$("$prefix/bin/vexto-replay" --version)" = "vexto-replay (Vexto's OpenGL) $version" ] ||
  fail "vexto-replay --version printed '$("$prefix/bin/vexto-replay" --version)'"
# Run from elsewhere, with nothing beside it: the plugin comes from lib/.
(cd / && "$prefix/bin/vexto-replay" "$source/replay/demo.scene" --frames 1 -o "$prefix/demo.png") ||
  fail "the installed vexto-replay did not render the demo"
[ -s "$prefix/demo.png" ] || fail "no picture at $prefix/demo.png"
echo "installed under $prefix; vexto-replay renders with the plugin in lib/$arch/vexto-opengl"
