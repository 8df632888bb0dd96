#!/usr/bin/env bash
# The second configuration of the test command: builds Quorvane with its
# tests in ./build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors) and runs the whole suite, end-to-end tests included.
# The first finding stops the process that made it. Every report of every
# process (also of a tool the program ran, whose exit status nobody looks
# at) is written into one folder, which must stay empty: any report fails
# the run and is shown. Needs DISPLAY (an X server) for the x11 tests, as
# scripts/test.sh provides.
set -euo pipefail
cd "$(dirname "$0")/.."
QUORVANE_BUILD_DIR=build-asan scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON -DQUORVANE_SANITIZE=ON
reports=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-sanitizers-XXXXXX")
trap 'rm -rf "$reports"' EXIT
# Leaks are reported as well; only leaks that one of the libraries named in
# the suppressions file made itself are passed over (see that file).
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
echo "Second configuration: the suite with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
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
exit "$status"
