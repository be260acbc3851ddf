#!/usr/bin/env bash
# The project's main job: builds the driver and the tools, then drives the
# driver from a host and shows what goes on the line.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
build/default/examples/minimal_host build/default/descr/panasonic_wv_cs850_old/libpanasonic_wv_cs850_old.so
