#!/usr/bin/env bash
# Sourced: starts Xvfb on a display of its own, exports DISPLAY and stops
# the server when the calling script exits.
#
# The server picks the display itself (-displayfd) and names it once it
# takes connections, so two scripts started at the same moment never share
# one: a display found free by a look beforehand may be taken by the time
# the server starts.
quorvane_start_xvfb() {
  local size="${1:-1280x800x24}" folder number=
  folder=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-xvfb-XXXXXX") || return 1
  mkfifo "$folder/display" || { rm -rf "$folder"; return 1; }
  # The server writes the display's number and a line end to descriptor 3
  # once it listens; it ends without a word when it cannot start.
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset +extension XFIXES +extension RANDR \
    3>"$folder/display" >/dev/null 2>&1 &
  QUORVANE_XVFB_PID=$!
  read -r -t 60 number <"$folder/display" || true
  rm -rf "$folder"
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    kill "$QUORVANE_XVFB_PID" 2>/dev/null || true
    echo "Could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$number"
  trap 'kill $QUORVANE_XVFB_PID 2>/dev/null || true' EXIT
}
