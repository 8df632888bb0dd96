#!/usr/bin/env bash
# Installs what is missing, builds Quorvane with its tests (warnings as
# errors) and runs the whole suite through ctest. Tests labelled x11 run on
# an Xvfb server this script starts; the rest use Qt's offscreen platform.
#
# Then the same suite once more in a second configuration, ./build-asan:
# every program, tool and test built with AddressSanitizer and
# UndefinedBehaviorSanitizer. The first finding stops the process that made
# it, and any report of any process (also of a tool the program ran, whose
# exit status nobody looks at) fails the run: the reports are written into
# one folder, which must stay empty.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON
source scripts/xvfb.sh
quorvane_start_xvfb 1280x800x24
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)

echo "Second configuration: AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
QUORVANE_BUILD_DIR=build-asan scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON -DQUORVANE_SANITIZE=ON
reports=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-sanitizers-XXXXXX")
# Leaks are reported too: the whole suite, Qt, fontconfig and the X
# libraries included, runs without a leak report, so nothing is suppressed.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
(cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "---- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
rm -rf "$reports"
exit "$status"
