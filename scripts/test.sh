#!/usr/bin/env bash
# Runs every test: the native build, then the sanitizer build.
# Under CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi

run_preset() {
  local preset=$1
  echo "=== ${preset}: configure, build, test"
  cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
}

run_preset default
run_preset sanitize
