#!/usr/bin/env bash
# Installs what the Windows build and its tests need on Debian: the MinGW-w64
# cross compiler for 32-bit Windows, 32-bit Wine with Mesa's i386 GL, and
# Xvfb. The i386 packages need that architecture enabled first.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The i386 architecture is needed for 32-bit Wine:" >&2
    echo "  sudo dpkg --add-architecture i386" >&2
    exit 1
  fi
  dpkg --add-architecture i386
fi

# install-deps.sh installs with --no-install-recommends; with recommends Wine
# pulls in about twice as much.
exec scripts/install-deps.sh \
  g++-mingw-w64-i686 \
  wine wine32:i386 xvfb xauth fonts-wine \
  libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386 \
  libxcomposite1:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 \
  libxinerama1:i386 libxxf86vm1:i386 libxfixes3:i386
