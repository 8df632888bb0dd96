#!/usr/bin/env bash
# Sourced by the bench scripts: quorvane_use_home DIR points HOME and the XDG
# folders at folders inside DIR (made when missing), so that a bench never
# touches the real home, data, config or desktop folders.
# quorvane_write_magick_policy DIR writes an ImageMagick policy.xml into DIR
# (made when missing) whose limits lie far above any reader's, for the
# benches' own writing of large pictures with convert.
quorvane_use_home() {
  local h=$1
  if [[ ! -d $h/runtime ]]; then
    mkdir -p "$h"/{home/Desktop,data,config,cache,state,runtime}
    chmod 700 "$h/runtime"
  fi
  export HOME=$h/home XDG_DATA_HOME=$h/data XDG_CONFIG_HOME=$h/config \
         XDG_CACHE_HOME=$h/cache XDG_STATE_HOME=$h/state \
         XDG_RUNTIME_DIR=$h/runtime XDG_DESKTOP_DIR=$h/home/Desktop
}

quorvane_write_magick_policy() {
  mkdir -p "$1"
  cat >"$1/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="disk" value="16GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>
POLICY
}
