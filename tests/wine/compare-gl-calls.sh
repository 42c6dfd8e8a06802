#!/usr/bin/env bash
# Streams the Linux build's GL calls into the Windows program that compares
# them with its own:
#   compare-gl-calls.sh LINUX_PROGRAM RUN_UNDER_WINE PREFIX WINDOWS_PROGRAM FOLDER...
# The status is the first failure of either side.
set -euo pipefail
linux=$1 run_under_wine=$2 prefix=$3 windows=$4
shift 4
"$linux" "$@" | "$run_under_wine" "$prefix" "$windows"
