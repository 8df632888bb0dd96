#!/usr/bin/env bash
# Start-up time and idle cost of Quorvane against a fair anchor: a small Qt
# Widgets main window of Quorvane's size with a menu bar of three menus and
# a line edit drawing text (bench/minimal), built in the same tree.
#
#   bash bench/startup.sh [BUILD_DIR]        (default: build)
#
# Under its own Xvfb, with HOME and the XDG folders in a temporary folder, it
# measures in one run:
#  (a) launch to map: the time from process start to the titled main window
#      being mapped, in interleaved rounds of QUORVANE_BENCH_RUNS (default
#      9): the anchor; Quorvane's second start (its data files exist); its
#      first start (a fresh HOME each time, so it creates the data files);
#  (d) with the user's saved pictures in the data folder: in the same
#      rounds, the first start of this version on a data folder an earlier
#      version left (no owner folder, its files 0644) that holds
#      QUORVANE_BENCH_PICTURES (default 100) saved pictures of 4 MiB each
#      (0644), and the start after it; the starts should cost what they
#      cost without the pictures;
#  (e) in the same rounds, the second start with QUORVANE_BENCH_MANY
#      (default 20000) small saved files in the data folder (it is where
#      captures go unless the user chose another folder): the start lists
#      the folder once, whatever it holds;
#  (c) a second launch while the program runs: the time from the launch's
#      process start to the running program's window being on top again
#      (from under a window over the whole screen), in interleaved rounds
#      of QUORVANE_BENCH_LAUNCH_RUNS (default 15), each launch ending with
#      0: the anchor built with the least one-program check a Qt program
#      needs (bench/minimal as quorvane_bench_single: it asks the running
#      one over a QLocalSocket), against Quorvane;
#  (b) idle cost over QUORVANE_BENCH_IDLE seconds (default 10), after a
#      second of settling, QUORVANE_BENCH_IDLE_RUNS times (default 3) in
#      turns: CPU time of all threads (from /proc/PID/task/*/schedstat) as
#      a share of one core, wake-ups a second (voluntary context switches of
#      all threads) and resident memory; for the anchor, for the anchor
#      running as many timers as Quorvane does when idle, doing nothing
#      (`--timers`: the wake-ups those timers need) and for Quorvane (main
#      window shown, Preferences hidden).
# It prints medians with ranges and the ratios against the targets: second
# start at most 2.5x the anchor, first start at most 3x, a second launch
# while it runs at most 1.2x the one-program anchor, resident memory at
# most 1.3x, idle CPU at most 0.25% of a core, wake-ups no more than the
# anchor with the same timers (10% slack for scheduling noise).
# QUORVANE_BENCH_BEFORE=PATH names another build's bundle/bin/quorvane (an
# earlier version): it is measured in the same rounds and reported beside.
# Build first:  cmake --build BUILD_DIR --target quorvane quorvane_bundle \
#               quorvane_bench_minimal quorvane_bench_mapwatch \
#               quorvane_bench_single quorvane_bench_raisewatch
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
quorvane=$build/bundle/bin/quorvane
minimal=$build/bench/quorvane_bench_minimal
mapwatch=$build/bench/quorvane_bench_mapwatch
single=$build/bench/quorvane_bench_single
raisewatch=$build/bench/quorvane_bench_raisewatch
launch_runs=${QUORVANE_BENCH_LAUNCH_RUNS:-15}
runs=${QUORVANE_BENCH_RUNS:-9}
idle=${QUORVANE_BENCH_IDLE:-10}
idle_runs=${QUORVANE_BENCH_IDLE_RUNS:-3}
pictures=${QUORVANE_BENCH_PICTURES:-100}
many=${QUORVANE_BENCH_MANY:-20000}
before=${QUORVANE_BENCH_BEFORE:-}
for f in "$quorvane" "$minimal" "$mapwatch" "$single" "$raisewatch" ${before:+"$before"}; do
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
unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER

# use_home NAME: points HOME and the XDG folders at $tmp/NAME (made when
# missing).
source "$root/bench/home.sh"
use_home() { quorvane_use_home "$tmp/$1"; }

# stop PID: ends a program this script started and waits until it is gone.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$1" 2>/dev/null || true
}

# launch TITLE PROGRAM [ARGS...]: starts it and prints "PID MILLISECONDS"
# once its window is mapped; the program keeps running. Its messages go to
# $tmp/programs.log.
launch() {
  local title=$1 out
  shift
  out=$("$mapwatch" "$title" 20000 "$@" 2>>"$tmp/programs.log") || {
    echo "no window \"$title\" from $* ($out)" >&2
    tail -n 20 "$tmp/programs.log" >&2
    stop "${out%% *}"
    exit 1
  }
  echo "$out"
}

# time_once TITLE PROGRAM [ARGS...]: prints the milliseconds to the mapped
# window and ends the program.
time_once() {
  local pid ms
  read -r pid ms < <(launch "$@")
  stop "$pid"
  echo "$ms"
}

# second_launch OWNER_PID PROGRAM [ARGS...]: prints the milliseconds until
# the window of the running OWNER_PID is on top again after PROGRAM was
# started; fails unless that launch ended with 0.
second_launch() {
  local owner=$1 out ms status
  shift
  out=$("$raisewatch" "$owner" 10000 "$@" 2>>"$tmp/programs.log") || true
  read -r ms status <<<"$out"
  if [[ $ms == timeout || -z $ms || $status != 0 ]]; then
    echo "a second launch of $1 did not bring $owner forward and end with 0 ($out)" >&2
    tail -n 20 "$tmp/programs.log" >&2
    exit 1
  fi
  echo "$ms"
}

# summary VALUES...: "median min max".
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%g %g %g\n", m, v[1], v[NR] }'
}

# CPU nanoseconds of all threads and their voluntary context switches.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d\n", s }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
now_ns() { date +%s%N; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "ok" : "OVER TARGET") }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# idle_cost TITLE PROGRAM [ARGS...]: prints "CPU_PERCENT WAKEUPS_PER_S RSS_KB"
# over IDLE seconds of the program sitting idle.
idle_cost() {
  local pid ms t0 t1 c0 c1 w0 w1 rss
  read -r pid ms < <(launch "$@")
  running=("$pid")
  sleep 1
  c0=$(cpu_ns "$pid"); w0=$(switches "$pid"); t0=$(now_ns)
  sleep "$idle"
  c1=$(cpu_ns "$pid"); w1=$(switches "$pid"); t1=$(now_ns); rss=$(rss_kb "$pid")
  stop "$pid"
  running=()
  awk -v c="$((c1 - c0))" -v w="$((w1 - w0))" -v t="$((t1 - t0))" -v rss="$rss" \
      'BEGIN { printf "%.3f %.1f %d\n", 100 * c / t, w * 1e9 / t, rss }'
}

echo "Quorvane start-up and idle bench (Xvfb $DISPLAY 1280x800, $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "$runs interleaved launch rounds; $idle_runs idle rounds of ${idle} s"

# The data files of the second starts exist before the rounds begin (the
# earlier version keeps its own, the file format being the same).
use_home second
time_once Quorvane "$quorvane" >/dev/null
if [[ -n $before ]]; then
  use_home before
  time_once Quorvane "$before" >/dev/null
fi

# An earlier version's data folder with the user's saved pictures: the
# program's files as a start made them, then as that version left them,
# and the pictures (random bytes: no file system shortcut for them).
use_home pictures
time_once Quorvane "$quorvane" >/dev/null
template=$XDG_DATA_HOME/Quorvane
rm -rf "$template/.lock.d"
chmod 0755 "$template"
chmod 0644 "$template"/*
for n in $(seq 1 "$pictures"); do
  head -c 4194304 /dev/urandom >"$template/Quick shot $n.png"
done
chmod 0644 "$template"/*

# A data folder that holds many small saved files, settled by a start
# before the rounds (each build its own).
many_home() {
  use_home "$1"
  time_once Quorvane "$2" >/dev/null
  (cd "$XDG_DATA_HOME/Quorvane" && seq -f 'Quick shot %g.png' 1 "$many" | xargs -d '\n' touch)
  time_once Quorvane "$2" >/dev/null
}
many_home many "$quorvane"
[[ -z $before ]] || many_home before-many "$before"

# upgraded_starts NAME PROGRAM: prints the milliseconds of the first start
# of PROGRAM on a copy of that folder in a home of its own, and of the start
# after it; the home goes afterwards. The pictures are new names of the
# template's files: whatever a start does to them is seen, and nothing of
# them is copied for the bench.
upgraded_starts() {
  use_home "$1"
  mkdir -p "$XDG_DATA_HOME/Quorvane"
  chmod 0755 "$XDG_DATA_HOME/Quorvane"
  find "$template" -maxdepth 1 -type f ! -name 'Quick shot *' -exec cp -p {} "$XDG_DATA_HOME/Quorvane/" \;
  find "$template" -maxdepth 1 -type f -name 'Quick shot *' -exec ln {} "$XDG_DATA_HOME/Quorvane/" \;
  local a b
  a=$(time_once Quorvane "$2")
  b=$(time_once Quorvane "$2")
  rm -rf "$tmp/$1"
  echo "$a $b"
}

anchor=(); second=(); first=(); b_second=(); b_first=()
p_first=(); p_second=(); bp_first=(); bp_second=(); m_second=(); bm_second=()
for i in $(seq 1 "$runs"); do
  use_home many
  m_second+=("$(time_once Quorvane "$quorvane")")
  if [[ -n $before ]]; then
    use_home before-many
    bm_second+=("$(time_once Quorvane "$before")")
  fi
  read -r a b < <(upgraded_starts "upgraded$i" "$quorvane"); p_first+=("$a"); p_second+=("$b")
  if [[ -n $before ]]; then
    read -r a b < <(upgraded_starts "before-upgraded$i" "$before"); bp_first+=("$a"); bp_second+=("$b")
  fi
  use_home second
  anchor+=("$(time_once Minimal "$minimal")")
  second+=("$(time_once Quorvane "$quorvane")")
  use_home "first$i"
  first+=("$(time_once Quorvane "$quorvane")")
  if [[ -n $before ]]; then
    use_home before
    b_second+=("$(time_once Quorvane "$before")")
    use_home "before-first$i"
    b_first+=("$(time_once Quorvane "$before")")
  fi
done

# The owners run side by side, each in its own home; the launches take
# turns.
use_home second
read -r s_owner _ < <(launch Minimal "$single")
read -r q_owner _ < <(launch Quorvane "$quorvane")
running=("$s_owner" "$q_owner")
if [[ -n $before ]]; then
  use_home before
  read -r b_owner _ < <(launch Quorvane "$before")
  running+=("$b_owner")
fi
anchor_again=(); again=(); b_again=()
for i in $(seq 1 "$launch_runs"); do
  use_home second
  anchor_again+=("$(second_launch "$s_owner" "$single")")
  again+=("$(second_launch "$q_owner" "$quorvane")")
  if [[ -n $before ]]; then
    use_home before
    b_again+=("$(second_launch "$b_owner" "$before")")
  fi
done
for p in "${running[@]}"; do stop "$p"; done
running=()

use_home second
b_cpu=(); b_wake=(); b_rss=(); a_cpu=(); a_wake=(); a_rss=(); t_cpu=(); t_wake=(); q_cpu=(); q_wake=(); q_rss=()
for _ in $(seq 1 "$idle_runs"); do
  read -r c w r < <(idle_cost Minimal "$minimal"); a_cpu+=("$c"); a_wake+=("$w"); a_rss+=("$r")
  read -r c w r < <(idle_cost Minimal "$minimal" --timers); t_cpu+=("$c"); t_wake+=("$w")
  read -r c w r < <(idle_cost Quorvane "$quorvane"); q_cpu+=("$c"); q_wake+=("$w"); q_rss+=("$r")
  if [[ -n $before ]]; then
    use_home before
    read -r c w r < <(idle_cost Quorvane "$before"); b_cpu+=("$c"); b_wake+=("$w"); b_rss+=("$r")
    use_home second
  fi
done

read -r am amin amax < <(summary "${anchor[@]}")
read -r sm smin smax < <(summary "${second[@]}")
read -r fm fmin fmax < <(summary "${first[@]}")
read -r lam lamin lamax < <(summary "${anchor_again[@]}")
read -r lm lmin lmax < <(summary "${again[@]}")
read -r acm acmin acmax < <(summary "${a_cpu[@]}")
read -r awm awmin awmax < <(summary "${a_wake[@]}")
read -r arm armin armax < <(summary "${a_rss[@]}")
read -r tcm tcmin tcmax < <(summary "${t_cpu[@]}")
read -r twm twmin twmax < <(summary "${t_wake[@]}")
read -r qcm qcmin qcmax < <(summary "${q_cpu[@]}")
read -r qwm qwmin qwmax < <(summary "${q_wake[@]}")
read -r qrm qrmin qrmax < <(summary "${q_rss[@]}")

echo
echo "launch -> map, ms        median   (range)"
printf '  anchor                 %7.1f  (%g-%g)  all: %s\n' "$am" "$amin" "$amax" "${anchor[*]}"
printf '  Quorvane second start  %7.1f  (%g-%g)  all: %s\n' "$sm" "$smin" "$smax" "${second[*]}"
printf '  Quorvane first start   %7.1f  (%g-%g)  all: %s\n' "$fm" "$fmin" "$fmax" "${first[*]}"
if [[ -n $before ]]; then
  read -r bsm bsmin bsmax < <(summary "${b_second[@]}")
  read -r bfm bfmin bfmax < <(summary "${b_first[@]}")
  printf '  before, second start   %7.1f  (%g-%g)  %sx the anchor\n' "$bsm" "$bsmin" "$bsmax" "$(ratio "$bsm" "$am")"
  printf '  before, first start    %7.1f  (%g-%g)  %sx the anchor\n' "$bfm" "$bfmin" "$bfmax" "$(ratio "$bfm" "$am")"
fi
read -r pfm pfmin pfmax < <(summary "${p_first[@]}")
read -r psm psmin psmax < <(summary "${p_second[@]}")
echo "with $pictures saved pictures of 4 MiB in the data folder, ms"
printf '  first start, upgraded  %7.1f  (%g-%g)  all: %s\n' "$pfm" "$pfmin" "$pfmax" "${p_first[*]}"
printf '  the start after it     %7.1f  (%g-%g)  all: %s\n' "$psm" "$psmin" "$psmax" "${p_second[*]}"
if [[ -n $before ]]; then
  read -r bpfm bpfmin bpfmax < <(summary "${bp_first[@]}")
  read -r bpsm bpsmin bpsmax < <(summary "${bp_second[@]}")
  printf '  before, first start    %7.1f  (%g-%g)\n' "$bpfm" "$bpfmin" "$bpfmax"
  printf '  before, the start after%7.1f  (%g-%g)\n' "$bpsm" "$bpsmin" "$bpsmax"
fi
read -r msm msmin msmax < <(summary "${m_second[@]}")
echo "with $many small saved files in the data folder, ms"
printf '  second start           %7.1f  (%g-%g)  %sx the second start without them\n' "$msm" "$msmin" "$msmax" "$(ratio "$msm" "$sm")"
if [[ -n $before ]]; then
  read -r bmsm bmsmin bmsmax < <(summary "${bm_second[@]}")
  printf '  before, second start   %7.1f  (%g-%g)\n' "$bmsm" "$bmsmin" "$bmsmax"
fi
echo "second launch -> running window on top, ms"
printf '  one-program anchor     %7.1f  (%g-%g)  all: %s\n' "$lam" "$lamin" "$lamax" "${anchor_again[*]}"
printf '  Quorvane               %7.1f  (%g-%g)  all: %s\n' "$lm" "$lmin" "$lmax" "${again[*]}"
if [[ -n $before ]]; then
  read -r blm blmin blmax < <(summary "${b_again[@]}")
  printf '  before                 %7.1f  (%g-%g)  %sx the anchor\n' "$blm" "$blmin" "$blmax" "$(ratio "$blm" "$lam")"
fi
echo "idle, ${idle} s              CPU % of a core      wake-ups/s         resident kB"
printf '  anchor                 %.3f (%g-%g)   %5.1f (%g-%g)   %d (%g-%g)\n' \
  "$acm" "$acmin" "$acmax" "$awm" "$awmin" "$awmax" "$arm" "$armin" "$armax"
printf '  anchor + same timers   %.3f (%g-%g)   %5.1f (%g-%g)\n' "$tcm" "$tcmin" "$tcmax" "$twm" "$twmin" "$twmax"
printf '  Quorvane               %.3f (%g-%g)   %5.1f (%g-%g)   %d (%g-%g)\n' \
  "$qcm" "$qcmin" "$qcmax" "$qwm" "$qwmin" "$qwmax" "$qrm" "$qrmin" "$qrmax"
if [[ -n $before ]]; then
  read -r bcm bcmin bcmax < <(summary "${b_cpu[@]}")
  read -r bwm bwmin bwmax < <(summary "${b_wake[@]}")
  read -r brm brmin brmax < <(summary "${b_rss[@]}")
  printf '  before                 %.3f (%g-%g)   %5.1f (%g-%g)   %d (%g-%g)  %sx the anchor\n' \
    "$bcm" "$bcmin" "$bcmax" "$bwm" "$bwmin" "$bwmax" "$brm" "$brmin" "$brmax" "$(ratio "$brm" "$arm")"
fi

s=$(ratio "$sm" "$am"); f=$(ratio "$fm" "$am"); l=$(ratio "$lm" "$lam"); r=$(ratio "$qrm" "$arm")
wake_limit=$(awk -v t="$twm" 'BEGIN { printf "%.1f", t * 1.1 }')
echo
echo "second start: ${s}x the anchor (target <= 2.5x) $(verdict "$s" 2.5)"
echo "first start: ${f}x the anchor (target <= 3x) $(verdict "$f" 3)"
echo "second launch while it runs: ${l}x the one-program anchor (target <= 1.2x) $(verdict "$l" 1.2)"
echo "resident memory: ${r}x the anchor (target <= 1.3x) $(verdict "$r" 1.3)"
echo "idle CPU: ${qcm}% of a core (target <= 0.25%) $(verdict "$qcm" 0.25)"
echo "idle wake-ups: ${qwm}/s, the same timers need ${twm}/s (target <= ${wake_limit}) $(verdict "$qwm" "$wake_limit")"
