#!/usr/bin/env bash
# Installs the mupen64plus front end, core and the plugins that the
# end-to-end test runs beside ours, and the MIPS cross toolchain that builds
# the test ROM. The front end depends on some video plugin: where nothing
# installed provides that name yet, an empty package of our own does, so apt
# pulls in no other graphics plugin. It stays while the front end does, which
# depends on it; where the front end or another video plugin is installed
# already, it is not installed at all.
# Usage: scripts/install-mupen64plus.sh [build folder for the empty package]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-${BUILD_DIR:-build}}/mupen64plus-video-provider

packages=(
  mupen64plus-ui-console libmupen64plus2 libmupen64plus-dev
  mupen64plus-rsp-hle mupen64plus-input-sdl mupen64plus-audio-sdl
  binutils-mips-linux-gnu gcc-mips-linux-gnu
)

provider=vexto-mupen64plus-video-provider
installed() { grep -qx "install ok installed" <<<"$(dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null)"; }
# The installed packages that provide mupen64plus-video.
video_providers() {
  dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\n' |
    awk -F '\t' '$1 ~ /^ii/ && ", " $3 ", " ~ /, mupen64plus-video[ ,]/ {print $2}'
}
if ! installed mupen64plus-ui-console && [ -z "$(video_providers)" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root to install mupen64plus and the MIPS cross toolchain." >&2
    exit 1
  fi
  mkdir -p "$work/package/DEBIAN"
  cat >"$work/package/DEBIAN/control" <<CONTROL
Package: $provider
Version: 1.0
Architecture: all
Maintainer: Vexto's OpenGL developers <nobody@localhost>
Provides: mupen64plus-video
Description: stands for a mupen64plus video plugin
 Lets mupen64plus-ui-console install without another graphics plugin; the
 plugin it runs is Vexto's OpenGL, built from source.
CONTROL
  dpkg-deb --build "$work/package" "$work/$provider.deb" >/dev/null
  echo "install-mupen64plus.sh: installing $provider, an empty package that provides mupen64plus-video," \
    "so that the front end comes without another graphics plugin; it stays with the front end" \
    "(apt-get purge $provider removes both)"
  dpkg -i "$work/$provider.deb"
fi

scripts/install-deps.sh "${packages[@]}"
