#!/usr/bin/env bash
# Installs what the Windows build and its tests need on Debian: the MinGW-w64
# cross compiler for 32-bit Windows, 32-bit Wine with Mesa's i386 GL, and
# Xvfb. Run as root it installs them with apt-get; otherwise it prints the
# commands to run.
set -euo pipefail

packages=(
  g++-mingw-w64-i686
  wine wine32:i386 xvfb xauth fonts-wine
  libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386
  libxcomposite1:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386
  libxinerama1:i386 libxxf86vm1:i386 libxfixes3:i386
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
# Without --no-install-recommends Wine pulls in about twice as much.
apt-get install -y -q --no-install-recommends "${missing[@]}"
