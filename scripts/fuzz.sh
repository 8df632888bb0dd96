#!/usr/bin/env bash
# Fuzzes the picture import for a bounded time: builds its fuzz target with
# clang, libFuzzer, AddressSanitizer (leak checks included) and
# UndefinedBehaviorSanitizer in ./build-fuzz, together with the ImageMagick
# coders module the target loads as the program does, then runs it on a
# copy of the seed corpus in fuzz/corpus/import under libFuzzer's default
# memory limit (2 GB). Fails on a crash, a leak, undefined behaviour, a hang
# (an input running longer than the per-input limit), an input using more
# memory than the limit, or when the seeds did not load ImageMagick (its
# decoders would then go unfuzzed).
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
cmake --build "$build" --target quorvane_import_fuzzer quorvane_magick -j"$(nproc)"

corpus=$(mktemp -d)
scratch=$(mktemp -d)
trap 'rm -rf "$corpus" "$scratch"' EXIT
cp fuzz/corpus/import/* "$corpus"/
mkdir -p "$build/artifacts"
# AddressSanitizer keeps freed memory back in a quarantine (256 MB by
# default) to catch its later use; with the many sizes the decoders
# allocate, what passes through it stays resident and grows the process by
# far more than any input needs. 64 MB still catches a use after free.
export QT_QPA_PLATFORM=offscreen MAGICK_TEMPORARY_PATH=$scratch TMPDIR=$scratch \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=64 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
fuzzer="$build/fuzz/quorvane_import_fuzzer"

# The seeds alone first, with the dynamic loader naming each library it
# loads: ImageMagick's must be among them.
echo "Running the seeds"
if ! LD_DEBUG=files LD_DEBUG_OUTPUT="$scratch/loaded" "$fuzzer" -runs=0 "$corpus" >"$scratch/seeds.log" 2>&1; then
    cat "$scratch/seeds.log" >&2
    echo "A seed failed" >&2
    exit 1
fi
if ! cat "$scratch"/loaded.* 2>/dev/null | grep -q 'file=libMagickCore'; then
    echo "The seeds did not load libMagickCore: ImageMagick's decoders are not being fuzzed" >&2
    exit 1
fi
echo "The seeds load libMagickCore"

echo "Fuzzing the picture import for ${seconds} s"
"$fuzzer" -max_total_time="$seconds" -timeout=20 \
    -max_len=262144 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$corpus"
echo "Fuzzing found nothing"
