#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each one for a
# bounded time, starting from the committed corpus under fuzz/corpus/. An
# input that takes longer than a second is a finding, as a crash is: the
# tools run on one event loop, and a slow input holds up every stop.
# New inputs go to a scratch directory, never into the committed corpus.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   # default 60
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi

cmake --preset fuzz -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
cmake --build --preset fuzz --target fuzz_parameter_text fuzz_call_sequence fuzz_telegram_decoder \
  fuzz_onvif_request fuzz_capture_parser

scratch=build/fuzz/scratch
for target in parameter_text call_sequence telegram_decoder onvif_request capture_parser; do
  echo "=== fuzz_${target}: ${seconds} s"
  mkdir -p "$scratch/$target" "$scratch/$target-artifacts"
  # Set-up texts get room for many elements; call sequences for long
  # sessions; ONVIF requests up to the gateway's request limit (64 KiB), so
  # that an input slow for its size is found.
  max_len=4096
  if [[ "$target" == onvif_request ]]; then max_len=65536; fi
  # Progress lines (new inputs, reductions) are left out; any finding, the
  # final statistics and the fuzzer's exit status come through.
  build/fuzz/fuzz/fuzz_${target} \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=1 -print_final_stats=1 \
    -artifact_prefix="$scratch/$target-artifacts/" \
    "$scratch/$target" "fuzz/corpus/$target" 2>&1 |
    { grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' || true; }
done
