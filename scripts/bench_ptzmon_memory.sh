#!/usr/bin/env bash
# ptzmon's peak memory reading a capture of two sizes (7 MB and 71 MB of
# a busy 9600 8N1 line, bench/capture_bytes.cpp), as a file, through
# --replay and through a pipe: the peak resident set size of each, from
# GNU time (/usr/bin/time -v, package `time`). The goal: the same at both
# sizes, under 16 MB. SIZES="7000000 71000000" sets the raw bytes of each.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ! -x /usr/bin/time ]]; then
  echo "bench_ptzmon_memory: needs GNU time (scripts/install-deps.sh installs it)" >&2
  exit 2
fi
cmake --preset default >/dev/null
cmake --build --preset default --target ptzmon line_bytes capture_bytes >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mon=build/default/tools/ptzmon/ptzmon

peak() { # COMMAND...: the peak RSS of the command, in MB
  /usr/bin/time -v "$@" >/dev/null 2>"$dir/time" || { cat "$dir/time" >&2; exit 1; }
  awk '/Maximum resident set size/ { printf "%.1f", $NF / 1024 }' "$dir/time"
}

printf '%-10s %-28s %s\n' "capture" "command" "peak RSS"
sizes=(${SIZES:-7000000 71000000})
for i in "${!sizes[@]}"; do
  size=${sizes[$i]}
  echo "writing a capture of $((size / 1000000)) MB of line bytes ($((i + 1)) of ${#sizes[@]})..." >&2
  build/default/bench/line_bytes "$size" "$dir/line.bin"
  build/default/bench/capture_bytes "$dir/line.bin" "$dir/line.cap"
  rm "$dir/line.bin"
  mb=$(( $(stat -c %s "$dir/line.cap") / 1000000 ))
  printf '%-10s %-28s %s MB\n' "${mb} MB" "ptzmon --summary FILE" "$(peak "$mon" --summary "$dir/line.cap")"
  printf '%-10s %-28s %s MB\n' "${mb} MB" "ptzmon --replay --speed 0" \
    "$(peak "$mon" --summary --replay "$dir/line.cap" --speed 0)"
  printf '%-10s %-28s %s MB\n' "${mb} MB" "ptzmon --summary < pipe" \
    "$(peak sh -c "cat '$dir/line.cap' | '$mon' --summary")"
done
