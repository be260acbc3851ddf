#!/usr/bin/env bash
# Makes the control page's screenshots in docs/images: ptzonvif --web from
# the default build on a virtual camera (ptzmon --virtual), the page in
# Debian's chromium through puppeteer-core (installed by the tests' set-up
# into the build tree, or here when it is not there yet).
#
#   scripts/page-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
modules=$build/tools/tests/onvif-client
tools/tests/install_onvif_client.sh "$modules"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '%s\n' 'screenshot horse' >"$work/password"
chmod 600 "$work/password"
"$build/tools/ptzmon/ptzmon" --virtual --link "$work/camera" >"$work/ptzmon.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -e $work/camera ]] && break; sleep 0.1; done
"$build/tools/ptzonvif/ptzonvif" --port "$work/camera" --camera 1 --camera 2 \
  --listen 127.0.0.1:0 --user operator --password-file "$work/password" --web \
  "$build/descr/panasonic_wv_cs850_old/libpanasonic_wv_cs850_old.so" \
  >"$work/gateway.out" 2>"$work/gateway.log" &
pids+=($!)
url=
for _ in $(seq 100); do
  url=$(sed -n 's/^control page on \(http:.*\)$/\1/p' "$work/gateway.out")
  [[ -n $url ]] && break
  sleep 0.1
done
if [[ -z $url ]]; then
  echo "page-screenshots: the gateway did not start:" >&2
  cat "$work/gateway.log" >&2
  exit 1
fi
NODE_PATH=$modules/node_modules node scripts/page_screenshots.js "$url" operator \
  'screenshot horse' docs/images
echo "docs/images/control-page-phone.png and control-page-laptop.png made"
