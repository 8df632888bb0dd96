#!/usr/bin/env bash
# What it costs the desktop-picture tool to know its own background on a
# plain window manager's root window, where it reads the background
# pixmap's pixels (8 MB at 1920x1080) and keeps a digest of them: the
# user's background's pixels once a slot's picture is first shown over
# them (172), a shown picture's when 171 finds the tool's mark on its
# pixmap (the program was killed). Quick shot's opening as a whole:
# bench/quickshot.sh.
#
#   bash bench/desktoppicture.sh [BUILD_DIR]        (default: build)
#
# On its own Xvfb screen of 1920x1080, with HOME and the XDG folders in a
# temporary folder, the user's background is a picture textured all over,
# set with feh. It prints the medians of QUORVANE_BENCH_RUNS runs (default
# 9) of:
#  - reading the background pixmap, and its digest, on their own;
#  - Quick shot's opening: script 171 (the user's background shown), then
#    172 with a slot's picture; a 171 while the slot's picture is shown (the
#    opening after the program was killed); its closing: 172 with what 171
#    reported.
# Target: each script run well within a quarter of a second here.
# Build first:  cmake --build BUILD_DIR --target quorvane_bundle \
#               quorvane_bench_rootbackground
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bench/quorvane_bench_rootbackground
scripts=$build/bundle/Resources/Scripts
runs=${QUORVANE_BENCH_RUNS:-9}
[[ -x $bench && -x $scripts/171 ]] || { echo "missing $bench or the bundle: build the bench target first" >&2; exit 2; }
command -v feh >/dev/null || { echo "bench needs feh" >&2; exit 2; }

tmp=$(mktemp -d /tmp/quorvane-bench-XXXXXX)
source "$root/scripts/xvfb.sh"
quorvane_start_xvfb 1920x1080x24
trap 'kill $QUORVANE_XVFB_PID 2>/dev/null || true; rm -rf "$tmp"' EXIT
source "$root/bench/home.sh"
quorvane_use_home "$tmp"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS
export LC_ALL=C

user=$HOME/user.png
slot=$HOME/slot.png
"$bench" picture "$user" 1920 1080
"$bench" picture "$slot" 1600 900
feh --bg-fill "$user"

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1000000 }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.1f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# timed FILE COMMAND...: runs the command, adds its wall time in ms to FILE.
timed() {
  local file=$1 start end; shift
  start=$(now_ms)
  "$@" >"$tmp/out" || { echo "failed: $*" >&2; exit 1; }
  end=$(now_ms)
  echo "$end - $start" | bc >> "$tmp/$file"
}

read -r size read_ms digest_ms < <("$bench" "$runs")
for _ in $(seq 1 "$runs"); do
  timed get "$scripts/171"
  reported=$(sed -n 's/^alias //p' "$tmp/out")
  timed show "$scripts/172" "$slot"
  timed get-over-slot "$scripts/171"
  timed back "$scripts/172" "$reported"
done

echo "Root background $size, median of $runs runs (ms)"
printf '  %-44s %8s\n' "read the background pixmap" "$read_ms"
printf '  %-44s %8s\n' "its digest" "$digest_ms"
printf '  %-44s %8s\n' "171, the user's background shown" "$(median < "$tmp/get")"
printf '  %-44s %8s\n' "172, a slot's picture" "$(median < "$tmp/show")"
printf '  %-44s %8s\n' "171, the slot's picture shown" "$(median < "$tmp/get-over-slot")"
printf '  %-44s %8s\n' "172, the user's background back" "$(median < "$tmp/back")"
