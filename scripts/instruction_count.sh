#!/usr/bin/env bash
# Counts the instructions of one call of each hot entry point under
# valgrind's callgrind: the same figure on a quiet or a noisy machine.
# Each figure includes the calling loop and the host's transmit function.
#
#   scripts/instruction_count.sh [CALLS]   # default 100000
set -euo pipefail
cd "$(dirname "$0")/.."

calls=${1:-100000}
cmake --preset default >/dev/null
cmake --build --preset default --target instruction_count >/dev/null
program=build/default/bench/instruction_count
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# case and its goal in instructions per call (0: shown without a goal);
# step_searches is the part of movePtz_moving that the two step lookups
# take, counted alone
goals=(
  movePtz_moving 120
  step_searches 0
  refresh_pan_tilt 120
  menu_key 80
  focus 60
  movePtz_idle 30
  init_release_short 1000
)

printf '%-22s %12s %8s\n' case instr/call goal
for ((i = 0; i < ${#goals[@]}; i += 2)); do
  name=${goals[i]} goal=${goals[i + 1]}
  valgrind --tool=callgrind --callgrind-out-file="$out/$name" \
    --toggle-collect="counted_$name" "$program" "$name" "$calls" >/dev/null 2>&1
  total=$(sed -n 's/^summary: *//p' "$out/$name")
  per_call=$(awk -v t="$total" -v n="$calls" 'BEGIN { printf "%.1f", t / n }')
  if ((goal == 0)); then
    printf '%-22s %12s\n' "$name" "$per_call"
    continue
  fi
  verdict=$(awk -v p="$per_call" -v g="$goal" 'BEGIN { print (p <= g) ? "met" : "MISSED" }')
  printf '%-22s %12s %8s  %s\n' "$name" "$per_call" "<= $goal" "$verdict"
done
