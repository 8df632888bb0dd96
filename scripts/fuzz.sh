#!/usr/bin/env bash
# Fuzzes the picture import for a bounded time: builds its fuzz target with
# clang, libFuzzer, AddressSanitizer (leak checks included) and
# UndefinedBehaviorSanitizer in ./build-fuzz, then runs it on a copy of the
# seed corpus in fuzz/corpus/import. Fails on a crash, a leak, undefined
# behaviour or a hang (an input running longer than the per-input limit).
#   QUORVANE_FUZZ_SECONDS  how long to fuzz (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QUORVANE_FUZZ_SECONDS:-60}
build=build-fuzz
sanitize="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
    -DQUORVANE_TESTS=OFF -DQUORVANE_FUZZ=ON >/dev/null
cmake --build "$build" --target quorvane_import_fuzzer -j"$(nproc)"

corpus=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$corpus" "$scratch"' EXIT
cp fuzz/corpus/import/* "$corpus"/
mkdir -p "$build/artifacts"
echo "Fuzzing the picture import for ${seconds} s"
QT_QPA_PLATFORM=offscreen MAGICK_TEMPORARY_PATH=$scratch TMPDIR=$scratch \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0 \
    "$build/fuzz/quorvane_import_fuzzer" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=3072 -max_len=262144 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$corpus"
echo "Fuzzing found nothing"
