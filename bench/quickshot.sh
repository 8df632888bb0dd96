#!/usr/bin/env bash
# Quick shot's opening on a plain X session whose root window shows a
# background pixmap (feh, nitrogen, hsetroot), against its opening on a
# bare root window of the same size.
#
#   bash bench/quickshot.sh [BUILD_DIR]        (default: build)
#
# For each of 1920x1080 and 3840x2160, on its own Xvfb screen, with HOME and
# the XDG folders in a temporary folder and no desktop environment, one
# process starts Quorvane as main does and opens and closes Quick shot
# QUORVANE_BENCH_RUNS times (default 9) in turns on: the bare root; a
# background textured all over (as hard to read and pack as a photograph)
# just painted with feh; the same after a Quick shot that showed a slot's
# picture and put the background back. It prints the medians and each
# pixmap opening's ratio to the bare one with the target (at most 1.3).
# Build first:  cmake --build BUILD_DIR --target quorvane_bundle \
#               quorvane_bench_quickshot quorvane_bench_rootbackground
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bench/quorvane_bench_quickshot
pictures=$build/bench/quorvane_bench_rootbackground
bundle=$build/bundle
runs=${QUORVANE_BENCH_RUNS:-9}
[[ -x $bench && -x $pictures && -x $bundle/Resources/Scripts/171 ]] \
  || { echo "missing $bench, $pictures or the bundle: build the bench targets first" >&2; exit 2; }
command -v feh >/dev/null || { echo "bench needs feh" >&2; exit 2; }

source "$root/scripts/xvfb.sh"
source "$root/bench/home.sh"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER WAYLAND_DISPLAY XDG_SESSION_TYPE
export QT_QPA_PLATFORM=xcb LC_ALL=C

for size in 1920x1080 3840x2160; do
  tmp=$(mktemp -d /tmp/quorvane-bench-XXXXXX)
  quorvane_start_xvfb "${size}x24"
  trap 'kill $QUORVANE_XVFB_PID 2>/dev/null || true; rm -rf "$tmp"' EXIT
  quorvane_use_home "$tmp"
  # No session bus, and none started for the program.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus"
  "$pictures" picture "$HOME/user.png" "${size%x*}" "${size#*x}"
  "$pictures" picture "$HOME/slot.png" 1600 900

  echo "Quick shot's opening, root pixmap against bare root (Xvfb $DISPLAY $size, $runs runs each, in turns)"
  "$bench" "$bundle" "$HOME/user.png" "$HOME/slot.png" "$runs" > "$tmp/result"
  awk '/^median:/ {
    bare = $3; fresh = $5; used = $7
    printf "  %-40s %8.1f ms\n", "bare root", bare
    r = fresh / bare
    printf "  %-40s %8.1f ms  %.2fx (target <= 1.3) %s\n", "feh background", fresh, r, (r <= 1.3 ? "ok" : "OVER TARGET")
    r = used / bare
    printf "  %-40s %8.1f ms  %.2fx (target <= 1.3) %s\n", "feh background, after a slot was shown", used, r, (r <= 1.3 ? "ok" : "OVER TARGET")
  }' "$tmp/result"
  kill "$QUORVANE_XVFB_PID" 2>/dev/null || true
  wait "$QUORVANE_XVFB_PID" 2>/dev/null || true
  rm -rf "$tmp"
done
