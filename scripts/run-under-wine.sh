#!/usr/bin/env bash
# Runs a 32-bit Windows program under Wine, headless, on a display of its own:
#   run-under-wine.sh PREFIX PROGRAM [ARGUMENT...]
# PREFIX is the Wine prefix, a folder of the build. The first run creates it
# and turns on Wine's virtual desktop: Xvfb has no window manager, and without
# one Wine stalls about a second whenever a top-level window is hidden or
# destroyed. The program's exit status is the script's.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer on first start.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -z "${VEXTO_INSIDE_XVFB:-}" ]; then
  # The first display number that no X server holds, searched from a start
  # that differs between builds running side by side. Runs of this script
  # that share a prefix must not run at once (the tests take a lock).
  display=$((100 + $$ % 400))
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  VEXTO_INSIDE_XVFB=1 exec xvfb-run -n "$display" -s "-screen 0 1024x768x24 +extension GLX" "$0" "$prefix" "$@"
fi

# Wine keeps its server's folder under TMPDIR and leaves it there: the
# prefix's own, in the build, rather than the machine's or a test run's.
export TMPDIR=$WINEPREFIX/tmp
mkdir -p "$TMPDIR"

if [ ! -e "$WINEPREFIX/.vexto-ready" ]; then
  # Standard input is the program's (it may be a stream of data), not theirs.
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f </dev/null >/dev/null
  wineserver -w
  touch "$WINEPREFIX/.vexto-ready"
fi
status=0
[ $# -eq 0 ] || wine "$@" || status=$?
# Wine's helpers linger after the program; waiting for them here, before the
# display goes, keeps the run quiet.
wineserver -w
exit $status
