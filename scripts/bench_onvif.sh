#!/usr/bin/env bash
# Builds the default preset and runs the ONVIF gateway's benchmarks: what a
# hostile request or discovery datagram costs the gateway's only thread.
# Extra arguments go to Google Benchmark (e.g. --benchmark_repetitions=5).
#
#   scripts/bench_onvif.sh --load [onvif_load options]
#
# runs the gateway on one core (the last) under 8 keep-alive clients of
# authenticated GetStatus, then measures ContinuousMove to the line, and a
# ContinuousMove deadline's stop amid hostile requests and datagrams
# (bench/onvif_load.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
if [[ "${1:-}" == --load ]]; then
  shift
  cmake --build --preset default --target onvif_load ptzonvif panasonic_wv_cs850_old >/dev/null
  exec build/default/bench/onvif_load build/default/tools/ptzonvif/ptzonvif \
    build/default/descr/panasonic_wv_cs850_old/libpanasonic_wv_cs850_old.so \
    --cpu "$(($(nproc) - 1))" "$@"
fi
cmake --build --preset default --target onvif_request_benchmarks >/dev/null
build/default/bench/onvif_request_benchmarks "$@"
