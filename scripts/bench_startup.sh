#!/usr/bin/env bash
# The tools' start-up: ptzhost --help and ptzhost describe (a driver loaded,
# read and probed), each timed side by side with ptzmon --help, the
# reference, in one hyperfine run. The goal is 5 ms for either; SDL, which
# ptzhost needs only with --joystick, is loaded only then. RUNS=200 for more
# runs than 100; extra arguments go to hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v hyperfine >/dev/null; then
  echo "bench_startup: needs hyperfine (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
cmake --preset default >/dev/null
cmake --build --preset default --target ptzhost ptzmon panasonic_wv_cs850_old >/dev/null

tools=build/default/tools
driver=build/default/descr/panasonic_wv_cs850_old/libpanasonic_wv_cs850_old.so
hyperfine --shell=none --warmup 20 --runs "${RUNS:-100}" "$@" \
  -n 'ptzmon --help' "$tools/ptzmon/ptzmon --help" \
  -n 'ptzhost --help' "$tools/ptzhost/ptzhost --help" \
  -n 'ptzhost describe' "$tools/ptzhost/ptzhost describe $driver"
