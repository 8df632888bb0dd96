#!/usr/bin/env bash
# Sourced: starts Xvfb on a free display, exports DISPLAY and stops the
# server when the calling script exits.
quorvane_start_xvfb() {
  local size="${1:-1280x800x24}" n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "$size" -nolisten tcp -noreset +extension XFIXES +extension RANDR >/dev/null 2>&1 &
    QUORVANE_XVFB_PID=$!
    for _ in $(seq 1 50); do
      if [[ -e /tmp/.X11-unix/X$n ]]; then
        export DISPLAY=":$n"
        trap 'kill $QUORVANE_XVFB_PID 2>/dev/null || true' EXIT
        return 0
      fi
      kill -0 "$QUORVANE_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "Could not start Xvfb" >&2
  return 1
}
