#!/usr/bin/env bash
# Installs the npm "onvif" client, which the gateway's end-to-end tests drive,
# into DIR/node_modules. Does nothing when that version is there already.
# Without npm it says so and leaves DIR empty: the tests then skip, except
# under CI, where they fail.
set -euo pipefail
dir=$1
version=0.8.5
if [[ -f $dir/node_modules/onvif/package.json ]] &&
  grep -q "\"version\": \"$version\"" "$dir/node_modules/onvif/package.json"; then
  exit 0
fi
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "no node or npm: the ONVIF client tests cannot run (apt-get install nodejs npm)" >&2
  [[ "${CI:-}" == "true" ]] && exit 1
  exit 0
fi
mkdir -p "$dir"
npm install --prefix "$dir" --no-audit --no-fund --no-save --loglevel=error "onvif@$version"
