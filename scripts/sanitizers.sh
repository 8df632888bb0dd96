#!/usr/bin/env bash
# The second configuration of the test command: builds Quorvane with its
# tests in ./build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors) and runs the whole suite, end-to-end tests included.
# Needs DISPLAY (an X server) for the x11 tests, as scripts/test.sh gives.
#
# The first finding stops the process that made it, and any report of any
# process fails the run, also one of a tool whose exit status nobody looks
# at (scripts/sanitizer-env.sh says how).
set -euo pipefail
cd "$(dirname "$0")/.."
QUORVANE_BUILD_DIR=build-asan scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON -DQUORVANE_SANITIZE=ON
source scripts/sanitizer-env.sh
reports=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-sanitizers-XXXXXX")
trap 'rm -rf "$reports"' EXIT
quorvane_sanitizer_env "$reports"
echo "Second configuration: the suite with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
status=0
(cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=$?
quorvane_sanitizer_findings "$reports" build-asan/Testing/Temporary/LastTest.log || status=1
exit "$status"
