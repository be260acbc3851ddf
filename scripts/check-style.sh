#!/usr/bin/env bash
# House style: every C and C++ file as .clang-format writes it, and the
# driver free of clang-tidy findings (.clang-tidy). Exits non-zero on any
# difference or finding.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')
echo "=== clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

# clang-tidy reads the compile commands of the default (Linux) build, and so
# checks the driver files that this build compiles.
cmake --preset default >/dev/null
mapfile -t driver < <(grep -o '"file": "[^"]*/descr/panasonic_wv_cs850_old/[^"]*\.cpp"' \
  build/default/compile_commands.json | sed 's/^"file": "//; s/"$//' | sort -u)
echo "=== clang-tidy: ${#driver[@]} driver files"
if ((${#driver[@]} == 0)); then
  echo "check-style: no driver files in build/default/compile_commands.json" >&2
  exit 1
fi
printf '%s\n' "${driver[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2> >(grep -v 'warnings generated' >&2)
echo "style checks passed"
