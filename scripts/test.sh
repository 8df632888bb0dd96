#!/usr/bin/env bash
# Installs what is missing, builds Quorvane with its tests (warnings as
# errors) and runs the whole suite through ctest. Tests labelled x11 run on
# an Xvfb server this script starts; the rest use Qt's offscreen platform.
#
# Then the same suite once more in a second configuration, ./build-asan:
# every program, tool and test built with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/sanitizers.sh). Last, the picture
# import is fuzzed (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON
source scripts/xvfb.sh
quorvane_start_xvfb 1280x800x24
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
status=0
scripts/sanitizers.sh || status=$?
scripts/fuzz.sh
exit "$status"
