#!/usr/bin/env bash
# Runs the whole suite of a build folder again and again on a machine kept
# busy, and tallies the failures by test: the way a test that a busy
# machine turns red is found before CI finds it.
#
#   scripts/soak.sh [-b BUILD] [-n RUNS] [-m LOOPS] [-j JOBS] [-l LOGS] [-- CTEST-ARGS...]
#
#   -b BUILD  the build folder, built beforehand with the suite (scripts/test.sh,
#             or scripts/build.sh -DQUORVANE_TESTS=ON; scripts/run.sh's has none)
#             (default build; a build with -DQUORVANE_SANITIZE=ON, such as
#             build-asan, runs as scripts/sanitizers.sh runs it, and any
#             sanitizer report fails its run)
#   -n RUNS   how many whole runs (default 3)
#   -m LOOPS  how many busy loops keep the processors busy meanwhile
#             (default the number of processors)
#   -j JOBS   ctest's parallel level (default the number of processors)
#   -l LOGS   where each run's output goes (default a new folder in /tmp)
#   CTEST-ARGS go to ctest as they are, e.g. -R Decoding to soak a few tests.
#
# The x11 tests run on an Xvfb server of the script's own. The busy loops
# end with the script, however it ends. Each run's output (every failing
# test's, with --output-on-failure) stays in LOGS/run-N.log, and its list of
# failures in LOGS/run-N.failed. The status is 0 when every run passed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build runs=3 loops=$(nproc) jobs=$(nproc) logs=
while getopts "b:n:m:j:l:h" option; do
  case $option in
    b) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    m) loops=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) logs=$OPTARG ;;
    *) sed -n '2,23s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
ctest_args=("$@")
for number in "$runs" "$loops" "$jobs"; do
  [[ $number =~ ^[0-9]+$ ]] || { echo "Not a number: $number" >&2; exit 2; }
done
if [[ ! -f $build/CTestTestfile.cmake ]]; then
  echo "No suite in $build (a build of scripts/run.sh has none): build it with scripts/test.sh, or scripts/build.sh -DQUORVANE_TESTS=ON" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
[[ -n $logs ]] || logs=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-soak-XXXXXX")
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)

sanitized=false
timeout=300
if grep -q '^QUORVANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  sanitized=true
  timeout=600
  source scripts/sanitizer-env.sh
fi

# The processor time the script's ended children used, in seconds, as
# `times` last wrote it into LOGS/.times (run in this shell itself: a
# command substitution's subshell has no ended children). A run's time is
# the difference over it; the busy loops end only with the script.
children_seconds() {
  awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, a, "m"); sub("s", "", a[2]); s += a[1] * 60 + a[2] } printf "%d\n", s }' "$logs/.times"
}

busy=()
suite=
# (No wait for them: a wait in a trap that cut a wait short never returns.)
stop_busy_loops() {
  local pid
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  busy=()
}
source scripts/xvfb.sh
quorvane_start_xvfb 1280x800x24
# Replaces the trap quorvane_start_xvfb set: the server goes too.
cleanup() {
  # A run cut short takes its tests with it: ctest leads a session of its own.
  [[ -z $suite ]] || kill -TERM -- "-$suite" 2>/dev/null || true
  stop_busy_loops
  kill "$QUORVANE_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

for _ in $(seq "$loops"); do
  (while :; do :; done) &
  busy+=("$!")
done

echo "Soaking $build: $runs runs at ctest -j$jobs beside $loops busy loops; logs in $logs"
failed_runs=0
: >"$logs/all.failed"
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  if $sanitized; then
    reports="$logs/run-$run.reports"
    mkdir -p "$reports"
    quorvane_sanitizer_env "$reports"
  fi
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  times >"$logs/.times"
  used_before=$(children_seconds)
  started=$SECONDS
  status=0
  (cd "$build" && exec setsid ctest --output-on-failure -j"$jobs" --timeout "$timeout" "${ctest_args[@]}") >"$log" 2>&1 &
  suite=$!
  wait "$suite" || status=$?
  suite=
  took=$((SECONDS - started))
  times >"$logs/.times"
  used=$(($(children_seconds) - used_before))
  # ctest's list holds "NUMBER:NAME" for each failing test.
  if [[ -f $build/Testing/Temporary/LastTestsFailed.log ]]; then
    cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" >"$logs/run-$run.failed"
  else
    : >"$logs/run-$run.failed"
  fi
  if $sanitized; then
    if ! quorvane_sanitizer_findings "$reports" "$build/Testing/Temporary/LastTest.log" 2>>"$log"; then
      echo "(sanitizer reports)" >>"$logs/run-$run.failed"
      cp "$build/Testing/Temporary/LastTest.log" "$logs/run-$run.LastTest.log"
    fi
    rmdir "$reports" 2>/dev/null || true
  fi
  if [[ $status -ne 0 && ! -s $logs/run-$run.failed ]]; then
    echo "(ctest ended with $status)" >>"$logs/run-$run.failed"
  fi
  count=$(wc -l <"$logs/run-$run.failed")
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || true)
  echo "Run $run: ${summary:-no summary}; $took s, $used s of processor time; load ${load_before} before, $(cut -d' ' -f1 /proc/loadavg) after"
  if [[ $count -gt 0 ]]; then
    failed_runs=$((failed_runs + 1))
    sed 's/^/    /' "$logs/run-$run.failed"
    cat "$logs/run-$run.failed" >>"$logs/all.failed"
  fi
done

rm -f "$logs/.times"
echo
echo "Failures by test over $runs runs ($failed_runs runs with any):"
if [[ -s $logs/all.failed ]]; then
  sort "$logs/all.failed" | uniq -c | sort -rn
else
  echo "    none"
fi
[[ $failed_runs -eq 0 ]]
