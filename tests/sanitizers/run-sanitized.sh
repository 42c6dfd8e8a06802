#!/bin/sh
# Runs one test of the sanitized build: every finding stops the test, and
# Mesa's EGL vendor library and driver stay loaded until the process ends.
#
# Why they stay loaded: eglTerminate unloads the driver, and closing the
# plugin unloads EGL. Memory that Mesa and LLVM keep in their own statics
# (option tables, the display list that EGL never frees) then looks leaked to
# LeakSanitizer, with stacks that name no module. Preloading the two keeps
# them mapped, so nothing needs suppressing and every report that remains is
# real. What Mesa holds for a live display or context is still reachable and
# never reported; the soak test measures that instead (RSS and descriptors
# over thousands of cycles).
set -eu
multiarch=$(gcc -print-multiarch)
preload=$(gcc -print-file-name=libasan.so)
for library in "/usr/lib/$multiarch/libEGL_mesa.so.0" "/usr/lib/$multiarch/dri/swrast_dri.so"; do
  [ -e "$library" ] && preload="$preload $library"
done
export LD_PRELOAD="$preload"
export ASAN_OPTIONS="detect_leaks=${VEXTO_SANITIZE_LEAKS:-1}:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$@"
