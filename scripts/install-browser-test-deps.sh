#!/usr/bin/env bash
# Installs what the report's browser test needs: Debian's chromium and Node,
# and puppeteer-core from npm at the version replay/report/tests/package-lock.json
# names (into that folder's node_modules).
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's nodejs leaves npm to a package of its own; other builds of it carry npm.
packages=(chromium nodejs)
command -v npm >/dev/null || packages+=(npm)
scripts/install-deps.sh "${packages[@]}"
npm ci --prefix replay/report/tests --no-audit --no-fund --loglevel=error
