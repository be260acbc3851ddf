#!/usr/bin/env bash
# The project's main job: builds the driver and the tools, then drives the
# driver from a host and shows what goes on the line.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
# Only what the demo runs: the driver and the two tools (the tests are built
# by scripts/test.sh), so that the demo stays well under a minute.
cmake --build --preset default --target panasonic_wv_cs850_old ptzhost ptzmon

# A virtual camera on a new pseudo-terminal, and the reference host driving
# the driver over it with the demo script.
library=build/default/descr/panasonic_wv_cs850_old/libpanasonic_wv_cs850_old.so
work=$(mktemp -d)
build/default/tools/ptzmon/ptzmon --virtual --link "$work/camera" >"$work/camera.log" 2>&1 &
monitor=$!
trap 'kill "$monitor" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -e "$work/camera" ]] && break; sleep 0.1; done

echo "=== host side: ptzhost --port $work/camera $library examples/demo.ptz"
status=0
build/default/tools/ptzhost/ptzhost --port "$work/camera" "$library" examples/demo.ptz || status=$?

kill -TERM "$monitor"
wait "$monitor" || true
echo
echo "=== camera side: ptzmon --virtual (what the camera understood)"
cat "$work/camera.log"
exit "$status"
