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
# Every picture is decoded in a child process of its own: the child's peak
# resident memory is printed apart. "Hostile" files are made to cost their
# decoders far more than their size says (JPEG 2000 in precincts of 2 x 2,
# or of 4096 tiles of 1000 layers; a GIF whose codes stand for billions of
# pixels; OpenEXR of 1000 channels or in tiles of 1 x 64; TIFF in tiles of
# 1 x 1, of 500 JPEG strips of 24 scans, or of one Deflate strip of 512
# MB; a BMP of 100 MB of moves by nothing; 400 MB of metadata in a JPEG's
# comments, a TIFF's XMP, Photoshop's resources and an OpenEXR attribute).
# Last, the child's own cost: the thumbnail's read of ordinary pictures in
# the bench's process and in a child, QUORVANE_BENCH_OVERHEAD_RUNS times
# each (default 20), and the difference of their medians.
# QUORVANE_BENCH_ONLY, an extended regular expression, keeps only the
# pictures whose names match it.
# Targets: a 50-megapixel JPEG imported in well under a second (at most
# 500 ms here); every import's peak, the program's and the child's, under
# 1 GiB; every bomb refused within 2 s; every busy file imported or refused
# within 2 s; every hostile file imported or refused within its budget:
# 2 s for a picture whose header announces at most 16 megapixels, 5 s for
# 64, in between by its size.
# Three of them are stored a quarter turned (EXIF or TIFF Orientation 6),
# read and turned upright. (libimage-exiftool-perl, libtiff-tools)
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
  "jpeg-50MP-turned jpg 8160 6120 photo"
  "tiff-64MP-turned tif 8000 8000 flat"
  "png-64MP-16bit-turned png 8000 8000 raw16"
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
# name format width height kind (hostile: "hostile-KIND"; the size its
# header announces)
cases+=(
  "j2k-2x2-precincts j2k 8000 8000 hostile-j2k-precincts"
  "j2k-tiles-layers j2k 8000 8000 hostile-j2k-tiles-layers"
  "gif-endless-codes gif 64 40 hostile-gif-codes"
  "exr-1000-channels exr 2000 2000 hostile-exr-channels"
  "exr-1x64-tiles exr 8000 8000 hostile-exr-tiles"
  "tiff-1x1-tiles tif 4000 4000 hostile-tiff-tiles"
  "tiff-jpeg-strips tif 8000 8000 hostile-tiff-jpeg-strips"
  "tiff-deflate-strip tif 8000 8000 hostile-tiff-deflate"
  "bmp-empty-moves bmp 64 40 hostile-bmp-moves"
  "jpeg-400MB-comments jpg 64 40 hostile-jpeg-comments"
  "tiff-400MB-xmp tif 64 40 hostile-tiff-xmp"
  "psd-400MB-resources psd 64 40 hostile-psd-resources"
  "exr-400MB-comment exr 64 40 hostile-exr-comment"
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
quorvane_write_magick_policy "$tmp/policy"
echo "Writing the pictures"
for c in "${cases[@]}"; do
  read -r name format width height kind <<<"$c"
  file=$pictures/$name.$format
  if [[ $kind == bomb ]]; then
    "$bench" claim "$format" "$width" "$height" "$file"
  elif [[ $kind == busy-* ]]; then
    IFS=- read -r _ busy count <<<"$kind"
    "$bench" busy "$busy" "$count" "$file"
  elif [[ $kind == hostile-* ]]; then
    "$bench" hostile "${kind#hostile-}" "$file"
  else
    MAGICK_CONFIGURE_PATH=$tmp/policy MAGICK_TEMPORARY_PATH=$tmp "$bench" make "$format" "$width" "$height" "$kind" "$file"
  fi
  # Stored a quarter turned, as a phone held upright stores its photos:
  # the picture is read, and turned, upright.
  if [[ $name == *-turned ]]; then
    if [[ $format == tif ]]; then
      tiffset -s 274 6 "$file"
    else
      exiftool -q -overwrite_original -n -Orientation=6 "$file"
    fi
  fi
done

# The time an answer may take for a picture whose header announces
# width x height.
budget() {
  awk -v p="$(($1 * $2))" 'BEGIN { print (p <= 16e6 ? 2000 : p >= 64e6 ? 5000 : 2000 + 3000 * (p - 16e6) / 48e6) }'
}

printf '%-20s %12s %10s %-9s %9s %11s %10s %10s  %s\n' picture size file outcome "time ms" "before MiB" "peak MiB" \
  "child MiB" target
status=0
for c in "${cases[@]}"; do
  read -r name format width height kind <<<"$c"
  file=$pictures/$name.$format
  times=() peaks=() befores=() childs=() outcome=""
  for ((i = 0; i < runs; i++)); do
    rm -rf "$tmp/data/Quorvane"
    read -r outcome ms before peak child < <("$bench" import "$bundle" "$file" 2>/dev/null)
    times+=("$ms") peaks+=("$peak") befores+=("$before") childs+=("$child")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  peak=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)
  before=$(printf '%s\n' "${befores[@]}" | sort -g | tail -1)
  child=$(printf '%s\n' "${childs[@]}" | sort -g | tail -1)
  size=$(du -k "$file" | cut -f1)
  verdict=ok
  if [[ $kind == bomb ]]; then
    [[ $outcome == refused ]] && awk -v t="$median" 'BEGIN {exit !(t <= 2000)}' || verdict="OVER TARGET"
  elif [[ $kind == busy-* ]]; then
    awk -v t="$median" 'BEGIN {exit !(t <= 2000)}' || verdict="OVER TARGET"
  elif [[ $kind == hostile-* ]]; then
    [[ $outcome == imported || $outcome == refused ]] || verdict="NO ANSWER"
    awk -v t="$median" -v b="$(budget "$width" "$height")" 'BEGIN {exit !(t <= b)}' || verdict="OVER TARGET"
  else
    [[ $outcome == imported ]] || verdict="NOT IMPORTED"
    [[ $name == jpeg-50MP-* ]] && ! awk -v t="$median" 'BEGIN {exit !(t <= 500)}' && verdict="OVER TARGET"
  fi
  awk -v p="$peak" -v c="$child" 'BEGIN {exit !(p < 1024 && c < 1024)}' || verdict="OVER TARGET"
  [[ $verdict == ok ]] || status=1
  printf '%-20s %12s %8s KiB %-9s %9.1f %11s %10s %10s  %s\n' "$name" "${width}x$height" "$size" "$outcome" "$median" \
    "$before" "$peak" "$child" "$verdict"
done

# The child's own cost: starting it and handing its picture over.
overhead_runs=${QUORVANE_BENCH_OVERHEAD_RUNS:-20}
echo
echo "The decoding child's cost for the thumbnail's read (median of $overhead_runs runs each)"
printf '%-20s %12s %14s %10s %10s\n' picture size "here ms" "child ms" "cost ms"
for c in "png-640x400 png 640 400 photo" "jpeg-1920x1080 jpg 1920 1080 photo" "jpeg-12MP jpg 4000 3000 photo" \
  "png-12MP png 4000 3000 photo" "tiff-12MP tif 4000 3000 photo"; do
  read -r name format width height kind <<<"$c"
  [[ -n ${QUORVANE_BENCH_ONLY:-} && ! $name =~ $QUORVANE_BENCH_ONLY ]] && continue
  file=$pictures/overhead-$name.$format
  MAGICK_CONFIGURE_PATH=$tmp/policy MAGICK_TEMPORARY_PATH=$tmp "$bench" make "$format" "$width" "$height" "$kind" "$file"
  read -r here there < <("$bench" overhead "$bundle" "$file" "$overhead_runs" 2>/dev/null)
  printf '%-20s %12s %14.1f %10.1f %10.1f\n' "$name" "${width}x$height" "$here" "$there" \
    "$(awk -v a="$there" -v b="$here" 'BEGIN { print a - b }')"
done
exit $status
