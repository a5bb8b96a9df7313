#!/usr/bin/env bash
# Sets everything up, builds, then runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cd "${KESP_BUILD_DIR:-build}"
# A ThreadSanitizer build reads the suppressions of Qt's internals. The plug-in starts kespcad with
# QProcess::startDetached, whose child only calls exec; the tool would stop that child otherwise.
if grep -q "^KESP_TSAN:BOOL=ON" CMakeCache.txt; then
  export TSAN_OPTIONS="suppressions=$OLDPWD/tools/tsan.supp die_after_fork=0 ${TSAN_OPTIONS:-}"
fi
# An AddressSanitizer build reads the leak suppressions of the SANE libraries, and stops a test at its
# first undefined behaviour so that it fails.
if grep -q "^KESP_ASAN:BOOL=ON" CMakeCache.txt; then
  export LSAN_OPTIONS="suppressions=$OLDPWD/tools/lsan.supp ${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
fi
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300
