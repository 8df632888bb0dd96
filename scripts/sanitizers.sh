#!/usr/bin/env bash
# The second configuration of the test command: builds Quorvane with its
# tests in ./build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors) and runs the whole suite, end-to-end tests included.
# Needs DISPLAY (an X server) for the x11 tests, as scripts/test.sh gives.
#
# The first finding stops the process that made it, and any report of any
# process fails the run, also one of a tool whose exit status nobody looks
# at: AddressSanitizer and LeakSanitizer write their reports into one folder,
# which must stay empty; UndefinedBehaviorSanitizer writes a halting report
# to standard error only, which the tests pass on to ctest's log (the
# end-to-end driver forwards the program's), and the log must hold none.
#
# Leaks are reported too. A library's own leak goes into tests/lsan.supp
# (LSAN_OPTIONS), naming that library only, never a frame of ours.
set -euo pipefail
cd "$(dirname "$0")/.."
QUORVANE_BUILD_DIR=build-asan scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON -DQUORVANE_SANITIZE=ON
reports=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-sanitizers-XXXXXX")
trap 'rm -rf "$reports"' EXIT
# intercept_tls_get_addr=0: this runtime guesses the size of a dynamically
# loaded library's thread-local block (libjpeg's, through Qt's image plugin)
# from glibc's allocation, gets a range of gigabytes, and LeakSanitizer's
# scan then crashes at exit; without the guess it scans what it knows for sure.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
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
log=build-asan/Testing/Temporary/LastTest.log
if grep -E -q 'runtime error: |ERROR: (Address|Leak)Sanitizer' "$log"; then
  echo "Sanitizer reports in $log:" >&2
  grep -E -B2 -A25 'runtime error: |ERROR: (Address|Leak)Sanitizer' "$log" >&2
  status=1
fi
exit "$status"
