#!/usr/bin/env bash
# Builds the default preset and runs the driver's benchmarks. Each case is
# printed with its time per call as a multiple of its floor (the bare
# transmit call) measured in the same run. Extra arguments go to Google
# Benchmark, e.g. --benchmark_repetitions=5 or --benchmark_filter=movePtz.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target driver_benchmarks >/dev/null
build/default/bench/driver_benchmarks "$@"
