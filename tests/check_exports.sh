#!/usr/bin/env bash
# The shared library's dynamic symbol table must define exactly the eight
# host entry points.
set -euo pipefail
library=$1
expected="kivdll_execute
kivdll_getCapabilities
kivdll_getIcon
kivdll_getModelList
kivdll_handleEvent
kivdll_init
kivdll_movePtz
kivdll_release"
actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort)
if [[ "$actual" != "$expected" ]]; then
  echo "exported symbols differ from the eight entry points:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: exactly the eight entry points"
