#!/usr/bin/env bash
# Start of the Partial shot window against the capture tool alone.
#
#   bash bench/partialshot.sh [BUILD_DIR]        (default: build)
#
# On its own Xvfb screen of 1920x1080, with HOME and the XDG folders in a
# temporary folder, one process shows a backdrop over the whole screen,
# starts Quorvane as main does,
# opens the Partial shot window for a cut of the whole screen (top-left, no
# delay, PNG) and then times, in turns, QUORVANE_BENCH_RUNS times (default
# 15): the capture tool alone writing a full-screen PNG, and Start, from the
# push to the exported file written (old capture removed, capture tool run
# through the shell, capture read, cut, exported). It prints both medians and
# their ratio with the target (at most 1.3), for two backdrops: a busy one
# (gradients, text and a block of noise as hard to pack as a photograph) and
# a plain one (the same without the noise).
# Build first:  cmake --build BUILD_DIR --target quorvane_bundle quorvane_bench_partialshot
# Needs Xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bench/quorvane_bench_partialshot
bundle=$build/bundle
runs=${QUORVANE_BENCH_RUNS:-15}
[[ -x $bench && -x $bundle/Resources/Tools/screencapture ]] \
  || { echo "missing $bench or the bundle: build the bench target first" >&2; exit 2; }

source "$root/scripts/xvfb.sh"
quorvane_start_xvfb 1920x1080x24
export QT_QPA_PLATFORM=xcb

tmp=$(mktemp -d /tmp/quorvane-bench-XXXXXX)
cleanup() {
  rm -rf "$tmp"
  kill "$QUORVANE_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# Never the real home, data, config or desktop folders, and no session bus.
source "$root/bench/home.sh"
quorvane_use_home "$tmp"
mkdir -p "$tmp/out"
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER

for screen in busy plain; do
  echo "Partial shot Start against the capture tool alone, $screen screen (Xvfb $DISPLAY 1920x1080, $runs runs each, in turns)"
  "$bench" "$bundle" "$tmp/out" "$runs" $([[ $screen == plain ]] && echo plain) | tee "$tmp/result"
  awk '/^median:/ {
    tool = $3; start = $6; r = start / tool
    printf "Start %.1f ms / tool alone %.1f ms = %.2f (target <= 1.30) %s\n", start, tool, r, (r <= 1.3 ? "ok" : "OVER TARGET")
  }' "$tmp/result"
done
