#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Run as root
# it installs them with apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  cmake make g++ pkg-config dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libpng-dev
  clang libclang-rt-14-dev
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  # One status line for each architecture installed (libgl1-mesa-dri has two).
  grep -qx "install ok installed" <<<"$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null)" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Waits for another apt or dpkg (a package test's) instead of failing at once.
apt-get update -q -o DPkg::Lock::Timeout=300
apt-get install -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}"
