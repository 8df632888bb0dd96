#!/usr/bin/env bash
# Puts a few windows on the current X display for the capture bench: a noisy
# fractal picture (hard to compress), gradients, ImageMagick's built-in
# pictures and text. Writes their process ids, one a line, to DIR/NAME.
# Usage: bench/capture-windows.sh DIR NAME
set -euo pipefail
dir="$1"; name="$2"
: > "$dir/$name"
start() { "$@" >/dev/null 2>&1 & echo $! >> "$dir/$name"; }
start display -title plasma -geometry +40+40 -size 900x600 plasma:fractal
start display -title gradient -geometry +980+60 -size 880x420 gradient:navy-orange
start display -title logo -geometry +620+520 logo:
start display -title rose -geometry +1400+560 -resize 400% rose:
start display -title stripes -geometry +60+700 -size 500x320 pattern:checkerboard
start xmessage -geometry +1300+900 "Quorvane capture bench: a window of plain text, with buttons, at the bottom right of the screen."
