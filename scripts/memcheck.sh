#!/usr/bin/env bash
# Runs the test suite of the default build under valgrind's memcheck: any
# memory error or leak fails the test it happens in.
#
# User-defined operator new/delete in a test program (the heap-use tests
# count allocations with their own) stay as written rather than being
# swapped for valgrind's, so that they pair with the malloc/free they call.
# The packaging tests only drive cmake and the compiler, which are not ours.
# PacedLineTools.PtzonvifsStop... is left to the native and sanitizer runs:
# its flood of requests and its model of the line's 960 bytes a second are
# two threads of the test program, and valgrind runs one thread at a time,
# so the model stamps telegrams late by as much as the flood holds it up and
# the stop's place in the queue it measures is the model's, not ptzonvif's.
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi

cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
cmake --build --preset default

ctest --test-dir build/default -T memcheck -j "$(nproc)" --output-on-failure \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite "MemoryCheckCommandOptions=--error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible --soname-synonyms=somalloc=nouserintercepts" \
  -E '^package\.|^PacedLineTools\.PtzonvifsStopFindsAboutOneTelegramAheadOfAFloodOfMoves$'
