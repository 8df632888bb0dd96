#!/usr/bin/env bash
# Measures the screencapture tool on its own Xvfb screen (1920x1080, a few
# windows with pictures, gradients and text on it):
#   - full-screen PNG capture: median of 10 runs of this tool, of
#     `import -window root` (ImageMagick) and of `scrot`, with the ratios;
#   - click to file for -i -W: from an xdotool click on a window to the
#     tool's exit with the file written, median of 10.
# Needs Xvfb, xdotool, ImageMagick's import and display, and scrot.
# Usage: bench/screencapture.sh [path/to/screencapture]   (default: build/bundle)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
tool="${1:-$root/build/bundle/Resources/Tools/screencapture}"
runs=10

for need in Xvfb xdotool import display scrot; do
  command -v "$need" >/dev/null || { echo "bench needs $need" >&2; exit 1; }
done
[[ -x "$tool" ]] || { echo "no screencapture at $tool (build first)" >&2; exit 1; }

work="$(mktemp -d /tmp/capture-bench.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Our own server; -noreset keeps it as it is between clients.
display_number=""
for n in $(seq 150 199); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension XFIXES >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    [[ -e /tmp/.X11-unix/X$n ]] && { display_number=$n; break; }
    sleep 0.1
  done
  [[ -n "$display_number" ]] && break
done
[[ -n "$display_number" ]] || { echo "could not start Xvfb" >&2; exit 1; }
export DISPLAY=":$display_number"

# Some windows: a noisy picture, gradients, ImageMagick's pictures and text.
"$here/capture-windows.sh" "$work" pids_file
mapfile -t more < "$work/pids_file"
pids+=("${more[@]}")
sleep 2

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1000000 }'; }

# Median of the numbers on stdin.
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.1f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# time_runs NAME COMMAND... : prints the median wall time in ms of $runs runs
# writing $work/NAME.png (removed before each run).
time_runs() {
  local name="$1"; shift
  local out="$work/$name.png" i start end
  for i in $(seq 1 "$runs"); do
    rm -f "$out"
    start=$(now_ms)
    "$@" "$out" >/dev/null 2>&1
    end=$(now_ms)
    [[ -s "$out" ]] || { echo "$name wrote no file" >&2; exit 1; }
    echo "$end - $start" | bc
  done | median
}

ours=$(time_runs screencapture "$tool" -tpng)
magick=$(time_runs import import -window root)
scrotted=$(time_runs scrot scrot -o)

size() { stat -c %s "$work/$1.png"; }
ratio() { echo "scale=2; $1 / $2" | bc; }

echo "Full-screen PNG capture, 1920x1080, median of $runs runs"
printf '  %-26s %8s ms  %9s bytes\n' "screencapture (ours)" "$ours" "$(size screencapture)"
printf '  %-26s %8s ms  %9s bytes  ours/import = %s\n' "import -window root" "$magick" "$(size import)" "$(ratio "$ours" "$magick")"
printf '  %-26s %8s ms  %9s bytes  ours/scrot  = %s\n' "scrot" "$scrotted" "$(size scrot)" "$(ratio "$ours" "$scrotted")"

# Click to file: the tool waits with its overlay up; the time runs from the
# start of the xdotool click (its own start-up included; it is not waited
# for, as it lingers after clicking) to the tool's exit with the file written.
clicks=()
for i in $(seq 1 "$runs"); do
  out="$work/pick.png"
  rm -f "$out"
  "$tool" -i -o -W -tpng "$out" &
  picker=$!
  for _ in $(seq 1 200); do
    xdotool search --onlyvisible --name '^screencapture$' >/dev/null 2>&1 && break
    sleep 0.02
  done
  xdotool mousemove 500 400
  start=$(now_ms)
  xdotool click 1 &
  clicker=$!
  wait "$picker"
  end=$(now_ms)
  wait "$clicker" || true
  [[ -s "$out" ]] || { echo "the pick wrote no file" >&2; exit 1; }
  clicks+=("$(echo "$end - $start" | bc)")
done
picked=$(printf '%s\n' "${clicks[@]}" | median)
echo "Click to file, -i -W (picked window $(identify -format '%wx%h' "$work/pick.png")), median of $runs: $picked ms"
