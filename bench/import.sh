#!/usr/bin/env bash
# The picture import, timed and weighed: File > Import of large pictures of
# every format the import reads, of decompression bombs, and of small files
# of countless parts that each cost the decoder work ("busy": a JPEG of
# thousands of scans, a PNG of a million empty chunks, a TIFF of a million
# directories, a GIF of a million comments, JPEG 2000 codestreams of a few
# bytes in code-blocks of 4 x 4, tiles of 32 x 32 or 16 components).
#
#   bash bench/import.sh [BUILD_DIR]        (default: build)
#
# With HOME and the XDG folders in a temporary folder, it writes the test
# pictures (mostly flat ones, "photo" ones textured all over, which are as
# hard to pack and unpack as photographs, a JPEG 2000 file without
# resolution levels, which must be decoded whole, and 16-bit pictures with
# alpha stored uncompressed, CMYK for TIFF, the largest files and decoded
# pixels a picture within the limits makes), then imports each in a fresh
# process, as main starts the program (Qt's offscreen platform, no display
# needed), QUORVANE_BENCH_RUNS times (default 3). For each it prints the
# median time of the import (decode, thumbnail, "Temp0.jpg", the row) and
# the largest peak resident memory of the process (start-up included; the
# resident memory before the import beside it).
# QUORVANE_BENCH_ONLY, an extended regular expression, keeps only the
# pictures whose names match it.
# Targets: a 50-megapixel JPEG imported in well under a second (at most
# 500 ms here); every import's peak under 1 GiB; every bomb refused within
# 2 s; every busy file imported or refused within 2 s.
# Build first:  cmake --build BUILD_DIR --target quorvane_bundle quorvane_bench_import
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bench=$build/bench/quorvane_bench_import
bundle=$build/bundle
runs=${QUORVANE_BENCH_RUNS:-3}
[[ -x $bench && -d $bundle/lib ]] || { echo "missing $bench or the bundle: build the bench target first" >&2; exit 2; }

tmp=$(mktemp -d /tmp/quorvane-bench-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
source "$root/bench/home.sh"
quorvane_use_home "$tmp"
mkdir -p "$tmp/pictures"
export QT_QPA_PLATFORM=offscreen
unset DBUS_SESSION_BUS_ADDRESS MAGICK_CONFIGURE_PATH
pictures=$tmp/pictures

# name format width height kind (a bomb: claimed size, "bomb")
cases=(
  "jpeg-50MP-photo jpg 8160 6120 photo"
  "jpeg-50MP-flat jpg 8160 6120 flat"
  "png-48MP-photo png 8000 6000 photo"
  "png-48MP-flat png 8000 6000 flat"
  "gif-64MP gif 8000 8000 flat"
  "bmp-64MP bmp 8000 8000 flat"
  "jp2-64MP jp2 8000 8000 flat"
  "jp2-64MP-1-level jp2 8000 8000 onelevel"
  "tiff-64MP tif 8000 8000 flat"
  "psd-64MP psd 8000 8000 flat"
  "exr-64MP exr 8000 8000 flat"
  "sgi-64MP sgi 8000 8000 flat"
  "tga-64MP tga 8000 8000 flat"
  "tiff-16384-wide tif 16384 3900 flat"
  "png-64MP-16bit-raw png 8000 8000 raw16"
  "tiff-64MP-16bit-CMYK-raw tif 8000 8000 raw16"
  "tiff-64MP-16bit-1-strip tif 8000 8000 raw16strip"
  "psd-64MP-16bit-raw psd 8000 8000 raw16"
  "exr-64MP-raw exr 8000 8000 raw16"
  "sgi-64MP-16bit-raw sgi 8000 8000 raw16"
)
for f in png jpg gif bmp jp2 exr psd tif sgi tga; do
  cases+=("bomb-$f $f 30000 30000 bomb")
done
# name format width height kind (busy: "busy-KIND-COUNT")
cases+=(
  "jpeg-1000-scans jpg 8000 8000 busy-scans-1000"
  "jpeg-5000-scans jpg 8000 8000 busy-scans-5000"
  "png-1M-chunks png 64 40 busy-chunks-1000000"
  "tiff-1M-ifds tif 64 40 busy-ifds-1000000"
  "gif-1M-comments gif 64 40 busy-comments-1000000"
  "j2k-codeblocks-4 j2k 8000 8000 busy-codeblocks-4"
  "j2k-tiles-32 j2k 8000 8000 busy-tiles-32"
  "j2k-16-components j2k 8000 8000 busy-components-16"
)
if [[ -n ${QUORVANE_BENCH_ONLY:-} ]]; then
  kept=()
  for c in "${cases[@]}"; do
    [[ ${c%% *} =~ $QUORVANE_BENCH_ONLY ]] && kept+=("$c")
  done
  cases=("${kept[@]}")
fi

# ImageMagick writes the pictures under limits far above the program's.
mkdir -p "$tmp/policy"
cat >"$tmp/policy/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY
echo "Writing the pictures"
for c in "${cases[@]}"; do
  read -r name format width height kind <<<"$c"
  file=$pictures/$name.$format
  if [[ $kind == bomb ]]; then
    "$bench" claim "$format" "$width" "$height" "$file"
  elif [[ $kind == busy-* ]]; then
    IFS=- read -r _ busy count <<<"$kind"
    "$bench" busy "$busy" "$count" "$file"
  else
    MAGICK_CONFIGURE_PATH=$tmp/policy MAGICK_TEMPORARY_PATH=$tmp "$bench" make "$format" "$width" "$height" "$kind" "$file"
  fi
done

printf '%-18s %12s %10s %-9s %9s %11s %10s  %s\n' picture size file outcome "time ms" "before MiB" "peak MiB" target
status=0
for c in "${cases[@]}"; do
  read -r name format width height kind <<<"$c"
  file=$pictures/$name.$format
  times=() peaks=() befores=() outcome=""
  for ((i = 0; i < runs; i++)); do
    rm -rf "$tmp/data/Quorvane"
    read -r outcome ms before peak < <("$bench" import "$bundle" "$file" 2>/dev/null)
    times+=("$ms") peaks+=("$peak") befores+=("$before")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  peak=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)
  before=$(printf '%s\n' "${befores[@]}" | sort -g | tail -1)
  size=$(du -k "$file" | cut -f1)
  verdict=ok
  if [[ $kind == bomb ]]; then
    [[ $outcome == refused ]] && awk -v t="$median" 'BEGIN {exit !(t <= 2000)}' || verdict="OVER TARGET"
  elif [[ $kind == busy-* ]]; then
    awk -v t="$median" 'BEGIN {exit !(t <= 2000)}' || verdict="OVER TARGET"
  else
    [[ $outcome == imported ]] || verdict="NOT IMPORTED"
    [[ $name == jpeg-50MP-* ]] && ! awk -v t="$median" 'BEGIN {exit !(t <= 500)}' && verdict="OVER TARGET"
  fi
  awk -v p="$peak" 'BEGIN {exit !(p < 1024)}' || verdict="OVER TARGET"
  [[ $verdict == ok ]] || status=1
  printf '%-18s %12s %8s KiB %-9s %9.1f %11s %10s  %s\n' "$name" "${width}x$height" "$size" "$outcome" "$median" "$before" "$peak" "$verdict"
done
exit $status
