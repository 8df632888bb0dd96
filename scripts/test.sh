#!/usr/bin/env bash
# Installs what is missing, builds Quorvane with its tests (warnings as
# errors) and runs the whole suite through ctest. Tests labelled x11 run on
# an Xvfb server this script starts; the rest use Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DQUORVANE_TESTS=ON -DQUORVANE_WERROR=ON
source scripts/xvfb.sh
quorvane_start_xvfb 1280x800x24
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
cd ..
scripts/fuzz.sh
