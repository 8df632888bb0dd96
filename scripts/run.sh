#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DQUORVANE_TESTS=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  source scripts/xvfb.sh
  quorvane_start_xvfb 1280x800x24
  echo "No display found: Quorvane runs under Xvfb on $DISPLAY, where it cannot be seen; stop it with Ctrl+C."
fi
# Window positions need X11; under Wayland the program runs through XWayland.
export QT_QPA_PLATFORM=xcb
build/bundle/bin/quorvane
