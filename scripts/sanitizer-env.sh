#!/usr/bin/env bash
# Sourced: how the suite of a sanitizer build (build-asan) is run, shared by
# scripts/sanitizers.sh and scripts/soak.sh.
#
# quorvane_sanitizer_env REPORTS exports the sanitizers' options: the first
# finding stops the process that made it; AddressSanitizer and
# LeakSanitizer write their reports into the folder REPORTS, which must stay
# empty; UndefinedBehaviorSanitizer writes a halting report to standard
# error only, which the tests pass on to ctest's log (the end-to-end driver
# forwards the program's), and the log must hold none.
#
# Leaks are reported too. A library's own leak goes into tests/lsan.supp
# (LSAN_OPTIONS), naming that library only, never a frame of ours.
quorvane_sanitizer_env() {
  local reports="$1" source
  source="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # intercept_tls_get_addr=0: this runtime guesses the size of a dynamically
  # loaded library's thread-local block (libjpeg's, through Qt's image
  # plugin) from glibc's allocation, gets a range of gigabytes, and
  # LeakSanitizer's scan then crashes at exit; without the guess it scans
  # what it knows for sure.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0:log_path=$reports/asan"
  export LSAN_OPTIONS="suppressions=$source/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
}

# quorvane_sanitizer_findings REPORTS LOG prints every report in the folder
# REPORTS and in ctest's log LOG to standard error; its status is 1 when
# there was any, else 0.
quorvane_sanitizer_findings() {
  local reports="$1" log="$2" status=0 report
  if compgen -G "$reports/*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    for report in "$reports"/*; do
      echo "---- $report" >&2
      cat "$report" >&2
    done
    status=1
  fi
  if [[ -f $log ]] && grep -E -q 'runtime error: |ERROR: (Address|Leak)Sanitizer' "$log"; then
    echo "Sanitizer reports in $log:" >&2
    grep -E -B2 -A25 'runtime error: |ERROR: (Address|Leak)Sanitizer' "$log" >&2
    status=1
  fi
  return "$status"
}
