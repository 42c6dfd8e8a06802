#!/usr/bin/env bash
# Builds the packages a player installs and puts them into one folder
# (out/packages, or the folder given), which it names at the end:
#   vexto-opengl_VERSION_ARCH.deb   the mupen64plus plugin, vexto-replay and
#                                   the plugin it loads, for apt install
#   vexto-opengl-VERSION-win32.zip  "Vexto's OpenGL.dll" for Windows emulators
# It needs the tool chains that scripts/test.sh installs (the mupen64plus API
# headers, MinGW-w64, dpkg-dev) and installs nothing itself.
set -euo pipefail
# The folder given is the caller's, from the folder it runs in.
out=$(realpath -m "${1:-$(dirname "$0")/../out/packages}")
cd "$(dirname "$0")/.."
build=${PACKAGE_BUILD_DIR:-build-package}
jobs=${JOBS:-$(nproc)}

missing() {
  echo "package.sh needs $1 (package $2): run scripts/test.sh first, which installs the tool chains" >&2
  exit 1
}
for need in i686-w64-mingw32-g++-posix:g++-mingw-w64-i686 dpkg-shlibdeps:dpkg-dev; do
  path=$(command -v "${need%%:*}") && [ -f "$path" ] && [ -x "$path" ] || missing "${need%%:*}" "${need#*:}"
done

# The mupen64plus plugin asked for by name: without its headers the configure
# stops and says what to install.
cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXTO_BUILD_TESTS=OFF \
  -DVEXTO_MUPEN64PLUS=ON -DVEXTO_TEST_ROMS=OFF
cmake --build "$build/linux" -j"$jobs" --target vexto_opengl vexto_replay_tool vexto_mupen64plus
cmake -S . -B "$build/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXTO_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i686-w64-mingw32.cmake"
cmake --build "$build/windows" -j"$jobs" --target vexto_opengl

mkdir -p "$out"
out=$(cd "$out" && pwd)
made=()
for platform in linux:DEB windows:ZIP; do
  folder=$build/${platform%%:*}/packages
  rm -rf "$folder"
  cpack --config "$build/${platform%%:*}/CPackConfig.cmake" -G "${platform#*:}" -B "$folder" >/dev/null
  for file in "$folder"/*.deb "$folder"/*.zip; do
    [ -f "$file" ] || continue
    cp "$file" "$out/"
    made+=("$out/$(basename "$file")")
  done
done
[ ${#made[@]} -eq 2 ] || { echo "expected two packages, made: ${made[*]}" >&2; exit 1; }
echo "The packages are in $out/:"
printf '  %s\n' "${made[@]##*/}"
