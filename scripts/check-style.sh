#!/usr/bin/env bash
# House style: every C and C++ file as .clang-format writes it, and the
# driver free of clang-tidy findings (.clang-tidy). Exits non-zero on any
# difference or finding.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')
echo "=== clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

# clang-tidy reads the compile commands of the default build.
cmake --preset default >/dev/null
mapfile -t driver < <(git ls-files -- 'descr/panasonic_wv_cs850_old/*.cpp')
echo "=== clang-tidy: ${#driver[@]} driver files"
printf '%s\n' "${driver[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2> >(grep -v 'warnings generated' >&2)
echo "style checks passed"
