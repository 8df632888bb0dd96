#!/usr/bin/env bash
# Configures and builds Quorvane in ./build, or in the folder that
# QUORVANE_BUILD_DIR names (extra arguments go to cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${QUORVANE_BUILD_DIR:-build}"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
