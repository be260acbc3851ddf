#!/usr/bin/env bash
# Runs every test: the native build, then the sanitizer build, then the
# Windows build under Wine.
# Under CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi

run_preset() {
  local preset=$1
  echo "=== ${preset}: configure, build, test"
  cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
}

# The Windows DLL and the whole suite again, cross-built with MinGW-w64 and
# run under Wine in a fresh prefix. Without the cross compiler or Wine this
# is skipped with one line, except under CI, where it fails.
run_windows() (
  local wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [[ ! -x $wine ]]; then
    if [[ "${CI:-}" == "true" ]]; then
      echo "=== windows: FAILED: no MinGW-w64 cross compiler or no Wine (packages g++-mingw-w64-x86-64-posix, wine64)" >&2
      exit 1
    fi
    echo "=== windows: skipped: no MinGW-w64 cross compiler or no Wine (apt-get install g++-mingw-w64-x86-64-posix wine64)"
    exit 0
  fi
  echo "=== windows: configure, build, test under Wine"
  cmake --preset windows -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
  cmake --build --preset windows
  # The prefix the tests run in (see the toolchain file), made anew once per
  # run. One lasting wineserver serves the set-up and every test program, and
  # Wine's background services start here, not inside a test whose output
  # CTest waits on.
  export WINEPREFIX=$PWD/build/windows/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p >>build/windows/wineserver.log 2>&1
  trap '"$wineserver" -k || true' EXIT
  if ! env -u DISPLAY "$wine" wineboot -i >build/windows/wineboot.log 2>&1; then
    cat build/windows/wineboot.log >&2
    exit 1
  fi
  # The prefix's first set-up leaves two service managers running, and a
  # program's calls then reach one or the other (a service installed through
  # one is unknown to the other). Started again, the prefix has one.
  "$wineserver" -k || true
  "$wineserver" -w
  "$wineserver" -p >>build/windows/wineserver.log 2>&1
  if ! env -u DISPLAY "$wine" wineboot >>build/windows/wineboot.log 2>&1; then
    cat build/windows/wineboot.log >&2
    exit 1
  fi
  # Now and then a test program dies under Wine within milliseconds, before
  # printing anything, and passes when run again. Tests that fail are run
  # again, in plain sight, up to three times each, so a real fault still fails.
  if ! ctest --preset windows; then
    echo "=== windows: running the failed tests again"
    ctest --preset windows --rerun-failed --repeat until-pass:3
  fi
)

run_preset default
run_preset sanitize
run_windows
