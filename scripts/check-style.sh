#!/usr/bin/env bash
# House style: every C and C++ file as .clang-format writes it, and the
# driver and the tools free of clang-tidy findings (.clang-tidy,
# tools/.clang-tidy). Exits non-zero on any difference or finding.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp')
echo "=== clang-format: ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

# clang-tidy reads the compile commands of the default (Linux) build, and so
# checks the files that this build compiles: the driver's against .clang-tidy,
# the tools' and their tests' against tools/.clang-tidy (the nearest file
# holds for each).
cmake --preset default >/dev/null
compiled() {
  grep -o "\"file\": \"[^\"]*/$1/[^\"]*\\.cpp\"" build/default/compile_commands.json |
    sed 's/^"file": "//; s/"$//' | sort -u
}
mapfile -t driver < <(compiled descr/panasonic_wv_cs850_old)
mapfile -t tools < <(compiled tools)
echo "=== clang-tidy: ${#driver[@]} driver files, ${#tools[@]} tools files"
if ((${#driver[@]} == 0 || ${#tools[@]} == 0)); then
  echo "check-style: no driver or no tools files in build/default/compile_commands.json" >&2
  exit 1
fi
# The build's commands are GCC's: a GCC-only warning option named for one
# file (-Wno-maybe-uninitialized) is unknown to clang, and under CI's
# -Werror that would be an error of the build's flags, not of the code.
printf '%s\n' "${driver[@]}" "${tools[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet --extra-arg=-Wno-unknown-warning-option \
    2> >(grep -v 'warnings generated' >&2)
echo "style checks passed"
