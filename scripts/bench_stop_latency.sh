#!/usr/bin/env bash
# A stop's time to the line with 99 cameras moving and motions asked at a
# high rate, and the 99 stops of a way out, on a paced line on loopback
# (bench/stop_latency.cpp). Arguments: motion requests a second (400) and
# the run's length in seconds (20).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target stop_latency >/dev/null
build/default/bench/stop_latency "${1:-400}" "${2:-20}"
