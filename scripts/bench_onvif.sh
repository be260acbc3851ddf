#!/usr/bin/env bash
# Builds the default preset and runs the ONVIF gateway's benchmarks: what a
# hostile request or discovery datagram costs the gateway's only thread.
# Extra arguments go to Google Benchmark (e.g. --benchmark_repetitions=5).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target onvif_request_benchmarks >/dev/null
build/default/bench/onvif_request_benchmarks "$@"
