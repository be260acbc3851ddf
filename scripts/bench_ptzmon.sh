#!/usr/bin/env bash
# ptzmon's speed on a day's worth of raw line bytes: --summary, the full text
# decode and --json, each timed side by side with gzip -1 on the same 10 MB
# file in one hyperfine run, then each as a multiple of gzip -1 against its
# goal. RUNS=20 for more runs than 10; extra arguments go to hyperfine
# (e.g. --show-output).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in hyperfine jq; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench_ptzmon: needs $tool (scripts/install-deps.sh installs it)" >&2
    exit 2
  fi
done
cmake --preset default >/dev/null
cmake --build --preset default --target ptzmon line_bytes >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
line=$dir/line.bin
build/default/bench/line_bytes 10000000 "$line"
mon=build/default/tools/ptzmon/ptzmon

hyperfine --warmup 1 --runs "${RUNS:-10}" --export-json "$dir/times.json" "$@" \
  -n 'gzip -1' "gzip -1 -c $line" \
  -n 'ptzmon --summary' "$mon --summary $line" \
  -n 'ptzmon (text)' "$mon $line" \
  -n 'ptzmon --json' "$mon --json $line"

echo
echo "median wall time (and mean user CPU time) as a multiple of gzip -1's on the same file:"
jq -r --argjson goals '{"ptzmon --summary": 1, "ptzmon (text)": 5, "ptzmon --json": 10}' '
  (.results[] | select(.command == "gzip -1")) as $gzip
  | .results[] | select(.command != "gzip -1")
  | (.median / $gzip.median) as $ratio
  | "  \(.command): \(.median * 1000 | round) ms, \(($ratio * 100 | round) / 100)x"
    + " (user CPU \((.user / $gzip.user * 100 | round) / 100)x;"
    + " goal at most \($goals[.command])x: \(if $ratio <= $goals[.command] then "met" else "MISSED" end))"
' "$dir/times.json"
