#!/usr/bin/env bash
# Start-up time and idle cost of Quorvane against a minimal Qt Widgets window.
#
#   bash bench/startup.sh [BUILD_DIR]        (default: build)
#
# Under its own Xvfb, with HOME and the XDG folders in a temporary folder, it
# measures in one run:
#  (a) the time from process start to the main window being mapped with its
#      title, for Quorvane and for the minimal window built in the same tree
#      (median of QUORVANE_BENCH_RUNS runs each, default 7, taken in turns;
#      Quorvane's very first start, which creates its data files, is timed
#      apart and not counted);
#  (b) the CPU time and resident memory of each program sitting idle for
#      QUORVANE_BENCH_IDLE seconds (default 10) after its window is shown
#      (Quorvane with its main window shown and Preferences hidden).
# It prints both figures and the two ratios with the targets: start-up at
# most 2x, idle CPU under 1% of one core, resident memory at most 1.5x.
# Build first:  cmake --build BUILD_DIR --target quorvane quorvane_bundle \
#               quorvane_bench_minimal quorvane_bench_mapwatch
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
quorvane=$build/bundle/bin/quorvane
minimal=$build/bench/quorvane_bench_minimal
mapwatch=$build/bench/quorvane_bench_mapwatch
runs=${QUORVANE_BENCH_RUNS:-7}
idle=${QUORVANE_BENCH_IDLE:-10}
for f in "$quorvane" "$minimal" "$mapwatch"; do
  [[ -x $f ]] || { echo "missing $f: build the bench targets first" >&2; exit 2; }
done

source "$root/scripts/xvfb.sh"
quorvane_start_xvfb 1280x800x24
export QT_QPA_PLATFORM=xcb

tmp=$(mktemp -d /tmp/quorvane-bench-XXXXXX)
running=()
cleanup() {
  for p in "${running[@]}"; do stop "$p"; done
  rm -rf "$tmp"
  kill "$QUORVANE_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# Never the real home, data, config or desktop folders, and no session bus.
mkdir -p "$tmp"/{home/Desktop,data,config,cache,state,runtime}
chmod 700 "$tmp/runtime"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config \
       XDG_CACHE_HOME=$tmp/cache XDG_STATE_HOME=$tmp/state \
       XDG_RUNTIME_DIR=$tmp/runtime XDG_DESKTOP_DIR=$tmp/home/Desktop
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER

# stop PID: ends a program this script started and waits until it is gone.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
}

# launch TITLE PROGRAM: starts it and prints "PID MILLISECONDS" once its
# window is shown; the program keeps running.
launch() {
  local out
  out=$("$mapwatch" "$1" 20000 "$2") || { echo "no window \"$1\" from $2 ($out)" >&2; stop "${out%% *}"; exit 1; }
  echo "$out"
}

# time_once TITLE PROGRAM: prints the start-up milliseconds and ends the program.
time_once() {
  local pid ms
  read -r pid ms < <(launch "$1" "$2")
  stop "$pid"
  echo "$ms"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# cpu_ticks PID: user + system time in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# idle_cost TITLE PROGRAM: prints "CPU_PERCENT RSS_KB" of IDLE seconds idle.
idle_cost() {
  local pid ms t0 t1 c0 c1 rss hz
  hz=$(getconf CLK_TCK)
  read -r pid ms < <(launch "$1" "$2")
  running+=("$pid")
  sleep 1
  c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  sleep "$idle"
  c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N); rss=$(rss_kb "$pid")
  stop "$pid"
  awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v rss="$rss" \
      'BEGIN { printf "%.3f %d\n", 100 * c / hz / (t1 - t0), rss }'
}

echo "Quorvane start-up and idle bench (Xvfb $DISPLAY, $runs runs, ${idle} s idle)"
first=$(time_once Quorvane "$quorvane")
echo "first start (creates the data files): ${first} ms"

q_times=(); m_times=()
for _ in $(seq 1 "$runs"); do
  m_times+=("$(time_once Minimal "$minimal")")
  q_times+=("$(time_once Quorvane "$quorvane")")
done
q_med=$(printf '%s\n' "${q_times[@]}" | median)
m_med=$(printf '%s\n' "${m_times[@]}" | median)
echo "start-up to window shown, median ms: Quorvane $q_med (${q_times[*]}), minimal $m_med (${m_times[*]})"

read -r m_cpu m_rss < <(idle_cost Minimal "$minimal")
read -r q_cpu q_rss < <(idle_cost Quorvane "$quorvane")
echo "idle ${idle} s: Quorvane CPU ${q_cpu}% of a core, RSS ${q_rss} kB; minimal CPU ${m_cpu}% of a core, RSS ${m_rss} kB"

awk -v q="$q_med" -v m="$m_med" -v qc="$q_cpu" -v qr="$q_rss" -v mr="$m_rss" 'BEGIN {
  s = q / m; r = qr / mr
  printf "start-up ratio: %.2f (target <= 2.00) %s\n", s, (s <= 2 ? "ok" : "OVER TARGET")
  printf "idle CPU: %.3f%% of one core (target < 1%%) %s\n", qc, (qc < 1 ? "ok" : "OVER TARGET")
  printf "resident memory ratio: %.2f (target <= 1.50) %s\n", r, (r <= 1.5 ? "ok" : "OVER TARGET")
}'
