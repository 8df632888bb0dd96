#!/usr/bin/env bash
# Real pictures read as the program's decoding reads them, timed and
# weighed, with and without the memory limit a decoding runs under: the
# largest pictures of every type the import reads, at 16 and 64 megapixels,
# as their usual tools write them.
#
#   bash bench/import-real.sh [BUILD_DIR...]        (default: build)
#
# With several build folders (another commit's, say), each file is read by
# each build's bench in turn, one row each, so that they are compared under
# the same load.
# In a temporary folder (removed at the end) it writes a photo-like picture
# (see quorvane_bench_import source) of 4000 x 4000 and 8000 x 8000 pixels
# and converts it with the usual tools: ImageMagick's convert (PNG,
# Photoshop RGB 16-bit and CMYK, OpenEXR, BMP, GIF, SGI, Targa),
# libjpeg's cjpeg (JPEG, progressive JPEG), OpenJPEG's opj_compress (JPEG
# 2000 with its default resolution levels, and with one level: -n 1),
# libtiff's tiffcp (TIFF in LZW, Deflate and JPEG). Each file is then read
# in a process of its own (quorvane_bench_import decode), twice:
# - reduced: as the import reads it for its thumbnail (at least 256 x 160);
# - full: the whole picture, as the desktop-picture tool reads it for its
#   PNG copy, which is written too (its time apart).
# For each it prints the median of QUORVANE_BENCH_RUNS runs (default 3) of
# the read's time, its processor time on all threads, the PNG copy's time
# (as the tool writes it, and as the program's encoder writes PNG for
# speed: one filter, zlib's fastest level), the whole
# process's (start-up included), the process's virtual size before the
# read and its peaks of resident memory and of virtual size; then whether
# the read succeeds (with its PNG copy written for speed), and in what
# time, under each of the kernel limits a decoding may run under,
# QUORVANE_BENCH_LIMIT bytes (default 1 GiB):
# address space (prlimit --as), the same with glibc's allocator kept to
# two arenas (MALLOC_ARENA_MAX=2: each thread's arena otherwise reserves
# 64 MiB of address space), and data (prlimit --data). The machine's load
# is printed first: on a busy machine times are longer, processor times
# much less so.
# QUORVANE_BENCH_QT_COPY=0 leaves out the copy as the tool writes it (a
# minute and more at 64 megapixels).
# QUORVANE_BENCH_ONLY, an extended regular expression, keeps only the cases
# whose names (e.g. "psd-cmyk-64MP") match it; QUORVANE_BENCH_SIZES the
# sizes (default "4000 8000").
# Targets: every picture read within the limit (address space, two
# arenas), in at most 2 s up to 16 megapixels and at most 5 s at 64 (in
# between by its size) when reduced, twice that when full (a whole picture's
# decoding gets twice the time), the whole process counted (for a full read
# with its PNG copy written for speed, not at Qt's default).
# Last, the read as the program really reads it: in a decoding child under
# the program's own limits and deadline ("child ms", and its peak of
# resident memory in MiB); a picture the child does not read fails the
# verdict.
# Needs: imagemagick, libjpeg-turbo-progs, libopenjp2-tools, libtiff-tools (in
# packages.txt).
# Build first:  cmake --build BUILD_DIR --target quorvane_bundle quorvane_bench_import
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
builds=()
for dir in "${@:-$root/build}"; do
  dir=$(cd "$dir" && pwd)
  [[ -x $dir/bench/quorvane_bench_import && -d $dir/bundle/lib ]] \
    || { echo "missing $dir/bench/quorvane_bench_import or the bundle: build the bench target first" >&2; exit 2; }
  builds+=("$dir")
done
runs=${QUORVANE_BENCH_RUNS:-3}
limit=${QUORVANE_BENCH_LIMIT:-1073741824}
sizes=${QUORVANE_BENCH_SIZES:-4000 8000}
for tool in convert cjpeg opj_compress tiffcp prlimit; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

tmp=$(mktemp -d /tmp/quorvane-bench-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
source "$root/bench/home.sh"
quorvane_use_home "$tmp"
unset MAGICK_CONFIGURE_PATH MALLOC_ARENA_MAX
export QT_QPA_PLATFORM=offscreen
# ImageMagick writes the pictures under limits far above any reader's.
mkdir -p "$tmp/policy" "$tmp/magick" "$tmp/pictures"
quorvane_write_magick_policy "$tmp/policy"
im() { MAGICK_CONFIGURE_PATH=$tmp/policy MAGICK_TEMPORARY_PATH=$tmp/magick convert "$@"; }

# name extension how (made from src.ppm, src16.ppm, src.tif in the folder)
kinds=(
  "png png im src.ppm OUT"
  "jpeg jpg cjpeg -quality 90 -outfile OUT src.ppm"
  "jpeg-progressive jpg cjpeg -quality 90 -progressive -outfile OUT src.ppm"
  "jp2 jp2 opj_compress -i src.ppm -o OUT"
  "jp2-1-level jp2 opj_compress -n 1 -i src.ppm -o OUT"
  "tiff-lzw tif tiffcp -c lzw src.tif OUT"
  "tiff-deflate tif tiffcp -c zip src.tif OUT"
  "tiff-jpeg tif tiffcp -c jpeg src.tif OUT"
  "psd-rgb16 psd im src16.ppm -depth 16 OUT"
  "psd-cmyk psd im src.ppm -colorspace CMYK OUT"
  "psd-cmyk16 psd im src16.ppm -colorspace CMYK -depth 16 OUT"
  "exr exr im src.ppm OUT"
  "bmp bmp im src.ppm OUT"
  "gif gif im src.ppm OUT"
  "sgi sgi im src.ppm OUT"
  "tga tga im src.ppm OUT"
)

wanted() { [[ -z ${QUORVANE_BENCH_ONLY:-} || $1 =~ $QUORVANE_BENCH_ONLY ]]; }

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One read in a process of its own, by a build's bench, under a limit (""
# for none): prints the bench's line and the whole process's time. Under a
# limit only the copy written for speed is written.
read_once() {
  local build=$1 how=$2 mode=$3 file=$4 copy=$5 start line limits=()
  case $how in
    as) limits=(prlimit --as="$limit") ;;
    as2) limits=(env MALLOC_ARENA_MAX=2 prlimit --as="$limit") ;;
    data) limits=(prlimit --data="$limit") ;;
  esac
  local args=(decode "$build/bundle" "$mode" "$file")
  if [[ -n $copy ]]; then
    args+=("$copy")
    [[ -n $how || ${QUORVANE_BENCH_QT_COPY:-1} == 0 ]] && args+=(fast)
  fi
  start=$(now_ms)
  # The build's ImageMagick module, whatever its bench was built with.
  line=$(LD_LIBRARY_PATH=$build/bundle/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    "${limits[@]}" "$build/bench/quorvane_bench_import" "${args[@]}" 2>/dev/null) || line=""
  echo "${line:-failed 0 0 0 0 0 0 0} $(($(now_ms) - start))"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
for ((b = 0; b < ${#builds[@]}; b++)); do
  echo "build $((b + 1)): ${builds[b]}"
done
printf '%-22s %1s %-7s %6s %-8s %7s %7s %7s %7s %7s %5s %5s %5s  %-11s %-11s %-11s %8s %5s %s\n' picture b mode "MiB" outcome \
  "read ms" "cpu ms" "copy ms" "fast ms" "proc ms" "VM0" "RSS" "VM" "AS" "AS arenas 2" "DATA" "child ms" "child" verdict
status=0
for side in $sizes; do
  mp=$((side * side / 1000000))
  # Within the budget: 2 s up to 16 megapixels, 5 s at 64, in between by size.
  budget=$(awk -v mp="$mp" 'BEGIN {b = mp <= 16 ? 2000 : 2000 + (mp - 16) * 3000 / 48; print int(b)}')
  work=$tmp/pictures/$side
  mkdir -p "$work"
  (
    cd "$work"
    "${builds[0]}/bench/quorvane_bench_import" source "$side" "$side" 8 src.ppm
    "${builds[0]}/bench/quorvane_bench_import" source "$side" "$side" 16 src16.ppm
    im src.ppm -compress none src.tif
  )
  for k in "${kinds[@]}"; do
    read -r kind ext how <<<"$k"
    name=$kind-${mp}MP
    wanted "$name" || continue
    file=$work/$name.$ext
    (
      cd "$work"
      args=${how//OUT/$file}
      # shellcheck disable=SC2086
      case $how in
        im\ *) im ${args#im } ;;
        *) $args >/dev/null 2>&1 ;;
      esac
    ) || { echo "$name: could not be written" >&2; status=1; continue; }
    mib=$(awk -v b="$(stat -c %s "$file")" 'BEGIN {printf "%.1f", b / 1048576}')
    for mode in reduced full; do
      copy=""
      [[ $mode == full ]] && copy=$tmp/copy.png
      for ((b = 0; b < ${#builds[@]}; b++)); do
        build=${builds[b]}
        reads=() cpus=() copies=() fasts=() procs=() vm0s=() rsss=() vms=() outcome=""
        for ((i = 0; i < runs; i++)); do
          read -r outcome ms cms fms cpu vm0 rss vm proc < <(read_once "$build" "" "$mode" "$file" "$copy")
          reads+=("$ms") cpus+=("$cpu") copies+=("$cms") fasts+=("$fms") procs+=("$proc")
          vm0s+=("$vm0") rsss+=("$rss") vms+=("$vm")
        done
        limited=()
        for how in as as2 data; do
          read -r got _ _ _ _ _ _ _ lproc < <(read_once "$build" "$how" "$mode" "$file" "$copy")
          if [[ $got == read ]]; then limited+=("ok:${lproc}ms"); else limited+=("FAILED"); fi
        done
        rm -f "$tmp/copy.png"
        # The real path: the read in a decoding child, under the program's
        # own limits and deadline (a build without the child says n/a).
        childs=() child_outcome=n/a child_peak=0
        for ((i = 0; i < runs; i++)); do
          read -r child_outcome cms cpeak _ < <(LD_LIBRARY_PATH=$build/bundle/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
            "$build/bench/quorvane_bench_import" child "$build/bundle" "$mode" "$file" 2>/dev/null || echo "n/a 0 0 n/a")
          childs+=("$cms")
          child_peak=$(awk -v a="$child_peak" -v b="$cpeak" 'BEGIN {print (b > a ? b : a)}')
        done
        child_ms=$(printf '%s\n' "${childs[@]}" | median)
        read_ms=$(printf '%s\n' "${reads[@]}" | median)
        cpu_ms=$(printf '%s\n' "${cpus[@]}" | median)
        copy_ms=$(printf '%s\n' "${copies[@]}" | median)
        fast_ms=$(printf '%s\n' "${fasts[@]}" | median)
        proc_ms=$(printf '%s\n' "${procs[@]}" | median)
        vm0=$(printf '%s\n' "${vm0s[@]}" | sort -g | tail -1)
        rss=$(printf '%s\n' "${rsss[@]}" | sort -g | tail -1)
        vm=$(printf '%s\n' "${vms[@]}" | sort -g | tail -1)
        # The read, and the whole process (the copy written for speed, and
        # start-up included), within the budget; the read within the limit
        # (address space, the arenas kept to two).
        verdict=ok
        [[ $outcome == read ]] || verdict="NOT READ"
        [[ ${limited[1]} == ok:* ]] || verdict="OVER THE LIMIT"
        allowed=$budget
        [[ $mode == full ]] && allowed=$((budget * 2))
        awk -v t="$proc_ms" -v c="$copy_ms" -v b="$allowed" 'BEGIN {exit !(t - c <= b)}' || verdict="OVER ${allowed} ms"
        [[ $child_outcome == read || $child_outcome == n/a ]] || verdict="CHILD: $child_outcome"
        [[ $verdict == ok ]] || status=1
        printf '%-22s %1s %-7s %6s %-8s %7.0f %7.0f %7.0f %7.0f %7.0f %5s %5s %5s  %-11s %-11s %-11s %8.0f %5s %s\n' "$name" \
          "$((b + 1))" "$mode" "$mib" "$outcome" "$read_ms" "$cpu_ms" "$copy_ms" "$fast_ms" "$proc_ms" "$vm0" "$rss" "$vm" \
          "${limited[0]}" "${limited[1]}" "${limited[2]}" "$child_ms" "$child_peak" "$verdict"
      done
    done
    rm -f "$file"
  done
  rm -rf "$work"
done
exit $status
