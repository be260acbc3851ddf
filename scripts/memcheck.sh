#!/usr/bin/env bash
# Runs the test suite of the default build under valgrind's memcheck: any
# memory error or leak fails the test it happens in.
#
# User-defined operator new/delete in a test program (the heap-use tests
# count allocations with their own) stay as written rather than being
# swapped for valgrind's, so that they pair with the malloc/free they call.
# The packaging tests only drive cmake and the compiler, which are not ours.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi

cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
cmake --build --preset default

ctest --test-dir build/default -T memcheck -j "$(nproc)" --output-on-failure \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite "MemoryCheckCommandOptions=--error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible --soname-synonyms=somalloc=nouserintercepts" \
  -E '^package\.'
