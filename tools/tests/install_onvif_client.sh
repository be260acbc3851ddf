#!/usr/bin/env bash
# Installs the npm ONVIF clients that the gateway's end-to-end tests drive,
# "onvif" and "node-onvif", and "puppeteer-core", through which the control
# page's tests drive Debian's chromium (it downloads no browser of its own),
# into DIR/node_modules. Does nothing when those
# versions are there already. Without npm it says so and leaves DIR empty:
# the tests then skip, except under CI, where they fail.
set -euo pipefail
dir=$1
clients=(onvif@0.8.5 node-onvif@0.1.7 puppeteer-core@24.43.1)

installed() { # NAME@VERSION
  local name=${1%@*} version=${1##*@}
  [[ -f $dir/node_modules/$name/package.json ]] &&
    grep -q "\"version\": \"$version\"" "$dir/node_modules/$name/package.json"
}
missing=()
for client in "${clients[@]}"; do
  installed "$client" || missing+=("$client")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "no node or npm: the ONVIF client tests cannot run (apt-get install nodejs npm)" >&2
  [[ "${CI:-}" == "true" ]] && exit 1
  exit 0
fi
mkdir -p "$dir"
echo "installing the npm clients: ${clients[*]}"
npm install --prefix "$dir" --no-audit --no-fund --no-save --loglevel=error "${clients[@]}"
